/*
 * Builds reading chunks from small pieces of Markdown and inspects the text documents that come
 * out. Markdown is parsed, turned into blocks together with a style, texts and an image cache, and
 * the formats of the resulting fragments are compared with the palette. Links and web images do
 * not act during the build: they become entries in a list of actions, which fragments refer to by
 * index. The cases cover style spans, wiki links, code, images and list markers.
 */
#include "ui/reading/reading_chunk.h"

#include "kit/richtext/view/image_cache.h"
#include "l10n/l.h"
#include "support/test_files.h"
#include "ui/reading/reading_context.h"
#include "ui/reading/reading_parse.h"
#include "ui/reading/reading_style.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

struct Fixture {
    QTemporaryDir dir;
    ReadingContext context;
    ReadingStyle style = ReadingStyle::forPalette(Palette::byId(QStringLiteral("xuan")));
    LEn texts;
    kit::richtext::ImageCache images;
    QStringList external;

    Fixture()
    {
        QImage photo(30, 20, QImage::Format_RGB32);
        photo.fill(Qt::red);
        photo.save(dir.path() + QStringLiteral("/photo.png"));
        // This file exists and resolves but cannot be decoded, which keeps "Cannot display" apart
        // from "Not found".
        writeFile(dir.path() + QStringLiteral("/broken.png"), "not an image");
        context.libraryRoot = dir.path();
        context.pagePath = QStringLiteral("page.md");
        // The resolver works from this list of paths, so a new file must be added here as well as
        // written to the folder.
        context.resolver = LinkResolver({"page.md", "photo.png", "broken.png"});
        // The callback keeps a pointer to this fixture, so the fixture must not be copied or moved
        // while the context is in use.
        context.onExternal = [this](const QUrl& uri) { external << uri.toString(); };
    }

    ReadingChunkBuild build(const QString& markdown)
    {
        // The code block test passes the same 600 to codeViewport; change the two together.
        return buildReadingChunk(parseMarkdown(markdown), ReadingChunkInput{context, style, texts, images, 600, 1});
    }
};

struct Fragment {
    QString text;
    QTextCharFormat format;
};

std::vector<Fragment> fragments(const QTextDocument& document)
{
    std::vector<Fragment> result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            result.push_back({it.fragment().text(), it.fragment().charFormat()});
    return result;
}

// The returned pointer points into the caller's store, so it is valid only until the store is
// filled again or destroyed. The text must equal a whole fragment, the first one found is
// returned, and null means there is none.
const Fragment* fragmentOf(const QTextDocument& document, const QString& text, std::vector<Fragment>& store)
{
    store = fragments(document);
    for (const Fragment& fragment : store)
        if (fragment.text == text)
            return &fragment;
    return nullptr;
}

} // namespace

TEST(ReadingChunk, styleSpansShowThroughTheThemeWithClampedSizes)
{
    const Palette& palette = *Palette::byId(QStringLiteral("xuan"));
    // Sizes are multiples of 15 pixels: 1.5 gives 22.5 and 2 gives 30. The factor is limited at
    // both ends, so 100 ends at 120 (8 times) and 0.01 at 3.75 (a quarter). Zero, negative and
    // unreadable values fall back to 15. The first colour is replaced by a palette entry, while
    // #123456 is used as written.
    const struct {
        const char* tag;
        std::optional<QColor> color;
        std::optional<qreal> size;
    } cases[] = {
        {"color:#ba3728", palette.textColors[0], {}},
        {"color:#123456", QColor("#123456"), {}},
        {"color:nonsense", {}, {}},
        {"size:1.5", {}, 22.5},
        {"size:2", {}, 30},
        {"size:100", {}, 120},
        {"size:0.01", {}, 3.75},
        {"size:0", {}, 15},
        {"size:-3", {}, 15},
        {"size:NaN", {}, 15},
        {"size:big", {}, 15},
    };
    for (const auto& c : cases) {
        const QTextCharFormat format = styleTagFormat(QString::fromUtf8(c.tag), palette);
        // Asks whether a colour was set at all, because an unset foreground would also return a
        // colour. "nonsense" must leave the text in its inherited colour.
        EXPECT_EQ(format.hasProperty(QTextFormat::ForegroundBrush), c.color.has_value()) << c.tag;
        if (c.color) {
            EXPECT_EQ(format.foreground().color(), *c.color) << c.tag;
        }
        if (c.size) {
            EXPECT_NEAR(pixelSizeOf(format), *c.size, 0.01) << c.tag;
        }
    }

    Fixture f;
    // The same rules through the whole path, from an HTML span in Markdown to the fragment in the
    // document.
    const ReadingChunkBuild build = f.build(QStringLiteral("a <span style=\"color:#ba3728;font-size:1.5em\">big</span> b"));
    std::vector<Fragment> store;
    const Fragment* big = fragmentOf(*build.blocks.at(0).document, QStringLiteral("big"), store);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->format.foreground().color(), palette.textColors[0]);
    EXPECT_NEAR(pixelSizeOf(big->format), 22.5, 0.01);
}

TEST(ReadingChunk, wikiLinksAreAccentWhenResolvedAndMutedDashedWhenNot)
{
    Fixture f;
    const Palette& palette = f.style.colors();
    const ReadingChunkBuild build = f.build(QStringLiteral("[[page|Home]] and [[Nowhere]]"));
    std::vector<Fragment> store;
    const QTextDocument& document = *build.blocks.at(0).document;
    const Fragment* home = fragmentOf(document, QStringLiteral("Home"), store);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->format.foreground().color(), palette.accent);
    EXPECT_NE(home->format.underlineStyle(), QTextCharFormat::DashUnderline);
    // Refills the store, so the pointer to the first link must not be used from here on.
    const Fragment* nowhere = fragmentOf(document, QStringLiteral("Nowhere"), store);
    ASSERT_TRUE(nowhere);
    EXPECT_EQ(nowhere->format.foreground().color(), palette.muted);
    EXPECT_EQ(nowhere->format.underlineStyle(), QTextCharFormat::DashUnderline);
    EXPECT_EQ(nowhere->format.underlineColor(), palette.muted);
    EXPECT_EQ(build.actions.size(), 2u);
    // The link's address holds the index of its action. The actions are in document order, so the
    // second link has index 1, whether or not its target exists.
    EXPECT_EQ(readingActionOf(nowhere->format.anchorHref()), 1);
}

TEST(ReadingChunk, codeBlocksAreHighlightedOnlyInKnownLanguagesAndNeverWrap)
{
    Fixture f;
    // Over 400 characters without a useful place to break, far wider than the 600 the chunk is
    // built for.
    const QString longLine = QStringLiteral("x = '") + QString(400, QLatin1Char('y')) + QStringLiteral("'");
    const struct {
        QString markdown;
        bool highlighted;
    } cases[] = {
        {QStringLiteral("```Python\ndef f():\n    return 'x'  # note\n```"), true},
        {QStringLiteral("```nosuchlanguage\ndef f():\n    return 'x'\n```"), false},
        {QStringLiteral("```\ndef f():\n    return 'x'\n```"), false},
    };
    for (const auto& c : cases) {
        const ReadingChunkBuild build = f.build(c.markdown);
        ASSERT_EQ(build.blocks.size(), 1u);
        const ReadingBlock& block = build.blocks[0];
        EXPECT_EQ(block.kind, ReadingBlock::Kind::code);
        // The fences and the line break before the closing one are not part of the text, which is
        // what a reader would copy.
        EXPECT_EQ(block.document->toPlainText(), QStringLiteral("def f():\n    return 'x'") + (c.highlighted ? "  # note" : ""));
        // Highlighting is recognised by the number of different text colours, so the test does not
        // depend on which colours the style picks. An unknown or absent language must leave
        // exactly one.
        QSet<QRgb> colors;
        for (const Fragment& fragment : fragments(*block.document))
            colors.insert(fragment.format.foreground().color().rgba());
        EXPECT_EQ(colors.size() > 1, c.highlighted) << c.markdown.toStdString();
    }
    const ReadingChunkBuild wide = f.build(QStringLiteral("```python\n") + longLine + QStringLiteral("\n```"));
    const ReadingBlock& block = wide.blocks.at(0);
    EXPECT_EQ(block.document->blockCount(), 1);
    // A wrapped line would still count as one block, so the height is compared with that of a
    // one-character block.
    EXPECT_EQ(block.document->size().height(),
              f.build(QStringLiteral("```python\nx\n```")).blocks.at(0).document->size().height());
    // The code is wider than the area it is shown in, so it has to be scrolled rather than
    // wrapped.
    EXPECT_GT(block.codeWidth, block.codeViewport(600));
}

TEST(ReadingChunk, imagesShowTheFileOrAPlaceholderThatSaysWhy)
{
    Fixture f;
    // The tip is the alternative text if there is one, else the file name. The label stays empty
    // for "![](photo.png)", whose author gave no description, while a placeholder uses its message
    // for both. Failure to decode names the file, not the alternative text "Bad".
    const struct {
        const char* markdown;
        const char* tip;
        QSize size;   // of a shown file
        const char* label; // for assistive tools
    } cases[] = {
        {"![[photo.png]]", "photo.png", QSize(30, 20), "photo.png"},
        {"![A photo](photo.png)", "A photo", QSize(30, 20), "A photo"},
        {"![](photo.png)", "photo.png", QSize(30, 20), ""},
        {"![[missing.png|Lost]]", "Not found: Lost", {}, "Not found: Lost"},
        {"![](gone.png)", "Not found: gone.png", {}, "Not found: gone.png"},
        {"![Bad](broken.png)", "Cannot display: broken.png", {}, "Cannot display: broken.png"},
        {"![Web](https://example.org/p.png)", "Web", {}, "Web"},
    };
    for (const auto& c : cases) {
        const ReadingChunkBuild build = f.build(QStringLiteral("Text ") + QString::fromUtf8(c.markdown));
        const QTextDocument& document = *build.blocks.at(0).document;
        std::optional<QTextImageFormat> image;
        for (const Fragment& fragment : fragments(document))
            if (fragment.format.isImageFormat())
                image = fragment.format.toImageFormat();
        ASSERT_TRUE(image) << c.markdown;
        EXPECT_EQ(image->toolTip(), QString::fromUtf8(c.tip)) << c.markdown;
        ASSERT_EQ(build.images.size(), 1u) << c.markdown;
        EXPECT_EQ(build.images[0].label, QString::fromUtf8(c.label)) << c.markdown;
        // Qt stores an inline image as this one character, so the recorded position must point
        // exactly at it.
        EXPECT_EQ(document.characterAt(build.images[0].position), QChar::ObjectReplacementCharacter) << c.markdown;
        // The image stands after "Text ", its size as laid out.
        const QRectF rect = readingImageRect(document, build.images[0].position);
        EXPECT_GT(rect.left(), 10) << c.markdown;
        EXPECT_EQ(rect.size(), QSizeF(image->width(), image->height())) << c.markdown;
        // A default QSize is invalid, which marks the rows that show a placeholder and have no
        // picture to compare.
        if (c.size.isValid()) {
            const QImage shown = document.resource(QTextDocument::ImageResource, QUrl(image->name())).value<QImage>();
            EXPECT_EQ(shown.size(), c.size) << c.markdown;
        }
    }
    // The web placeholder opens its address; nothing is fetched.
    const ReadingChunkBuild web = f.build(QStringLiteral("![Web](https://example.org/p.png)"));
    ASSERT_EQ(web.actions.size(), 1u);
    // Runs what a click would run; the address must reach the external callback unchanged.
    web.actions[0]();
    EXPECT_EQ(f.external, QStringList{"https://example.org/p.png"});
}

TEST(ReadingChunk, listMarkersAreMutedAndNumbersCountFromTheFirst)
{
    Fixture f;
    // Only the first number of a list is read and the rest are counted, so "9. 9." shows 9 and 10.
    // A nested list counts by itself and the outer one then goes on: 3, 7, 4. Bullets change with
    // depth and start again at the fourth level. A task item has no marker but still takes a
    // number, so the item after "2. [ ]" is 3.
    const struct {
        const char* markdown;
        QStringList markers; // per item, in order ("" for none)
    } cases[] = {
        {"5. a\n6. b", {"5.", "6."}},
        {"1. a\n2. b\n3. c", {"1.", "2.", "3."}},
        {"0. a", {"0."}},
        {"9. a\n9. b", {"9.", "10."}},
        {"3. a\n\n   7. b\n4. c", {"3.", "7.", "4."}},
        {"- a\n- b", {"•", "•"}},
        {"- a\n  - b\n    - c\n      - d", {"•", "◦", "▪", "•"}},
        {"2. [ ] task\n3. b", {"", "3."}},
        {"- [x] done\n- b", {"", "•"}},
    };
    for (const auto& c : cases) {
        const ReadingChunkBuild build = f.build(QString::fromUtf8(c.markdown));
        // Nested items do not get blocks of their own: the whole list shares one document, and its
        // text blocks are the items.
        ASSERT_EQ(build.blocks.size(), 1u) << c.markdown;
        const QTextDocument& document = *build.blocks[0].document;
        QStringList markers;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            markers << readingMarkerOf(block);
        EXPECT_EQ(markers, c.markers) << c.markdown;
        // Markers are painted in the muted colour, never part of the text that is selected and copied.
        for (const QString& marker : c.markers) {
            if (!marker.isEmpty()) {
                EXPECT_FALSE(document.toPlainText().contains(marker)) << c.markdown;
            }
        }
        EXPECT_EQ(document.begin().charFormat().foreground().color(), f.style.colors().muted) << c.markdown;
    }
}
