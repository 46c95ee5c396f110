/*
 * Checks the ornaments of the page body: which paragraph may take a drop cap, how the text wraps
 * beside and below the cap, and where ruled pages and themed checkboxes put their colours. Layout
 * is tested through the split point, the widths and the heights that a DropCapText reports.
 * Painting is tested by drawing on a white image and reading pixels back, so the expected values
 * are exact coordinates. The painter has to be finished before its image is read.
 */
#include "ui/wysiwyg/body_decorations.h"

#include "kit/richtext/model/document.h"
#include "ui/wysiwyg/rich_states.h"

#include <QGuiApplication>
#include <cmath>
#include <QImage>
#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;
using velumo::test::block;

namespace {

// Whether the paragraph standing after `before` (none: first on the page) may take a drop cap.
bool eligibleAfter(rt::NodePtr before, const QString& text)
{
    // Eligibility depends on what stands before the paragraph, so the nodes are put into a real
    // document and the paragraph is judged there. It goes in last, which is why back() finds it.
    rt::NodeList nodes;
    if (before)
        nodes.push_back(std::move(before));
    nodes.push_back(block(QStringLiteral("paragraph"), text));
    const rt::Document document(std::move(nodes));
    return dropCapEligible(*document.blocks().back());
}

// Columns of row `y` whose pixel has exactly this colour. A blurred or antialiased line would not
// match, so the lists also prove that lines are sharp and one pixel wide.
QList<int> columnsOf(const QImage& image, int y, const QColor& color)
{
    QList<int> xs;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == color)
            xs.append(x);
    return xs;
}

} // namespace

TEST(BodyDecorations, DropCapOnALongEnoughParagraphThatStartsWithALetterRightAfterATitle)
{
    const QString thirty = QStringLiteral("Spring came early this year ok");
    // Spaces count towards the 30, so dropping the final letter is enough to fall below the limit.
    ASSERT_EQ(thirty.size(), 30);
    // A function and not a node, because a node is moved into its document and each case needs a
    // fresh heading.
    const auto h1 = [] { return block(QStringLiteral("heading"), QStringLiteral("T"), {{QStringLiteral("level"), 1}}); };
    struct Case {
        const char* name;
        rt::NodePtr before;
        QString text;
        bool eligible;
    };
    // The rejected cases differ from the first in one respect. Those with an extra first character
    // are 31 long, so their length cannot be the reason. The array is not const because the loop
    // moves the nodes out of it.
    Case cases[] = {
        {"30 letters", h1(), thirty, true},
        {"29 letters", h1(), thirty.left(29), false},
        {"level missing counts as 1", block(QStringLiteral("heading"), QStringLiteral("T")), thirty, true},
        {"a digit first", h1(), QStringLiteral("1") + thirty, false},
        {"a quotation mark first", h1(), QStringLiteral("“") + thirty, false},
        {"a space first", h1(), QStringLiteral(" ") + thirty, false},
        {"CJK letters, counted as graphemes", h1(), QString(30, QChar(0x6625)), true},
        {"after a level-2 heading", block(QStringLiteral("heading"), QStringLiteral("T"), {{QStringLiteral("level"), 2}}),
         thirty, false},
        {"after a paragraph", block(QStringLiteral("paragraph"), QStringLiteral("T")), thirty, false},
        {"first on the page", nullptr, thirty, false},
    };
    for (Case& c : cases)
        EXPECT_EQ(eligibleAfter(std::move(c.before), c.text), c.eligible) << c.name;
}

TEST(BodyDecorations, DropCapTextKeepsThreeLinesBesideTheCapAndSurvivesANarrowPage)
{
    const Palette& palette = *Palette::byId(QStringLiteral("xuan"));
    const QString longText = QStringLiteral("Spring came early this year, and with it the first shoots of the tulips "
                                            "along the south wall of the garden, where the sun lingers longest.");
    const DropCapText wrapped(rt::Delta(longText), palette, BodyFont(), QStringLiteral("DejaVu Sans Mono"), 240);
    // The split point is the offset where the text beside the cap ends and the text below it
    // begins. Being less than the length means that some text did go below.
    ASSERT_LT(wrapped.splitPoint(), longText.size());
    EXPECT_GT(wrapped.height(), 3 * DropCapText::kLineHeight);

    const DropCapText shortOne(rt::Delta(QStringLiteral("Short text")), palette, BodyFont(), QStringLiteral("x"), 600);
    // "Short text" has 10 characters and fits beside the cap, so the split point is the end of the
    // text and nothing goes below.
    EXPECT_EQ(shortOne.splitPoint(), 10);

    // Below the wrap width's minimum of 40 the text takes the width there is; nothing is clamped into an
    // empty range.
    for (const qreal width : {10.0, 0.0, -5.0}) {
        const DropCapText narrow(rt::Delta(longText), palette, BodyFont(), QStringLiteral("x"), width);
        // 10 stays 10, while 0 and -5 both become 1, so the layout still has a positive width to
        // wrap in.
        EXPECT_EQ(narrow.wrapWidth(), std::max(1.0, width));
        EXPECT_GT(narrow.height(), 0);
    }
}

// The drop-cap rendering draws the runs' marks in the body size: a run set to a larger size or a colour
// keeps the body's line pitch (the size shows when the caret is in the paragraph); soft line breaks break
// lines beside the cap as in the paragraph.
TEST(BodyDecorations, DropCapTextKeepsTheBodyPitchAndBreaksAtSoftLineBreaks)
{
    const Palette& palette = *Palette::byId(QStringLiteral("xuan"));
    const QString start = QStringLiteral("Spring came early this year, ");
    const QString large = QStringLiteral("and the tulips along the south wall opened in March.");
    // Both versions hold the same characters; they differ only in the size, colour and bold of the
    // second part.
    rt::Delta plain(start + large);
    rt::Delta styled(start);
    styled.append(large, {{QStringLiteral("font_size"), 30.0}, {QStringLiteral("font_color"), QStringLiteral("0xffcc0000")},
                          {QStringLiteral("bold"), true}});
    const DropCapText body(plain, palette, BodyFont(), QStringLiteral("x"), 320);
    const DropCapText marked(styled, palette, BodyFont(), QStringLiteral("x"), 320);
    // Without the fixed 8 pixels the height must be a whole number of body lines. One line set at
    // size 30 would break this.
    EXPECT_EQ(std::fmod(marked.height() - 8, DropCapText::kLineHeight), 0.0);
    // Bold letters are wider and may wrap into one more line, so the heights may differ by one
    // line but no more.
    EXPECT_LE(std::abs(marked.height() - body.height()), DropCapText::kLineHeight);

    // Five short lines: three beside the cap, the rest below from the fourth line's start.
    const QString lines = QStringLiteral("One\ntwo\nthree\nfour\nfive");
    const DropCapText broken(rt::Delta(lines), palette, BodyFont(), QStringLiteral("x"), 600);
    // "One\ntwo\nthree\n" takes 4 + 4 + 6 = 14 characters, so the split is at 14: the break after
    // "three" belongs to the part beside the cap.
    EXPECT_EQ(broken.splitPoint(), lines.indexOf(QStringLiteral("four")));
    EXPECT_EQ(broken.height(), 8 + 5 * DropCapText::kLineHeight);
}

TEST(BodyDecorations, DropCapIsSemiBoldAndBoldRunsBesideItAreBold)
{
    // Inter has every weight, so each weight draws differently wide.
    const Palette& palette = *Palette::byId(QStringLiteral("xuan"));
    BodyFont inter;
    inter.bodyFamilies = QStringList{QStringLiteral("Inter")};
    inter.headingFamilies = QStringList{QStringLiteral("Inter")};
    const auto interAt = [](int pixels, QFont::Weight weight) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(pixels);
        font.setWeight(weight);
        return QFontMetricsF(font);
    };
    const QString rest = QStringLiteral("ide letters of every weight from thin to black, all of them");
    rt::Delta text(QStringLiteral("W"));
    // The W carries no marks and the rest is bold, so a cap that took its weight from the text
    // would come out at another width than DemiBold.
    text.append(rest, {{QStringLiteral("bold"), true}});
    const DropCapText dropCap(text, palette, inter, QStringLiteral("x"), 640);
    EXPECT_NEAR(dropCap.capWidth(), interAt(qRound(2.4 * DropCapText::kLineHeight), QFont::DemiBold).horizontalAdvance("W"),
                0.5);

    // The bold text beside the cap ends where Inter Bold ends it (6 after the cap).
    QImage image(640, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter, so the drawing is complete when the pixels are read.
        QPainter painter(&image);
        dropCap.paint(painter, QPointF(0, 0));
    }
    // The rightmost dark pixel in the whole image. Pixels of grey 160 or lighter are skipped,
    // which leaves out the faint edges of antialiased letters.
    int right = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                right = std::max(right, x);
    // This holds because the text fits on one line at a width of 640. The tolerance of 3 covers
    // the space after the last letter and its soft edge.
    EXPECT_NEAR(right, dropCap.capWidth() + 6 + interAt(15, QFont::Bold).horizontalAdvance(rest), 3);
}

TEST(BodyDecorations, RuledPageGridLinesAndRules)
{
    const QColor grid(10, 20, 30);
    QImage page(400, 200, QImage::Format_ARGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        paintRuledPage(painter, page.size(), std::nullopt, grid, 26);
    }
    QList<int> expected;
    // 42, 68, 94 and so on up to 380; the next would be 406, beyond the page's 400 pixels.
    for (int x = 42; x < 383; x += 26)
        expected.append(x);
    EXPECT_EQ(columnsOf(page, 150, grid), expected);

    const QColor margin(200, 0, 0);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // The margin and the grid are each optional. With the grid left out, the double margin
        // line at 48 and 52 is checked alone.
        paintRuledPage(painter, page.size(), margin, std::nullopt, 26);
    }
    EXPECT_EQ(columnsOf(page, 150, margin), (QList<int>{48, 52}));

    // Rules every 26 from y = 25, reaching 24 beyond the block on the left and 10 on the right.
    const QColor rule(0, 0, 200);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        paintRuledLines(painter, QRectF(100, 10, 200, 80), 26, rule, 24, 10);
    }
    QList<int> rows;
    for (int y = 0; y < page.height(); ++y)
        if (page.pixelColor(150, y) == rule)
            rows.append(y);
    // The block begins at y = 10, so the first rule is at 10 + 25 = 35, then 61 and 87. The next,
    // 113, lies below the block's bottom at 90.
    EXPECT_EQ(rows, (QList<int>{35, 61, 87}));
    // Left end: 100 - 24 = 76 is the first coloured pixel. Right end: 100 + 200 + 10 = 310 is the
    // first one past the line, so 309 is the last coloured.
    EXPECT_EQ(page.pixelColor(76, 35), rule);
    EXPECT_NE(page.pixelColor(75, 35), rule);
    EXPECT_EQ(page.pixelColor(309, 35), rule);
    EXPECT_NE(page.pixelColor(310, 35), rule);
}

TEST(BodyDecorations, ThemedCheckboxColours)
{
    const Palette& palette = *Palette::byId(QStringLiteral("xuan"));
    struct Case {
        CheckStyle style;
        bool bold;
        bool checked;
        QColor fill; // at the box's edge inside the border, away from the tick
    };
    // A checked round box has a fill of its own, an unchecked one leaves the white background, and
    // the square bold one takes the palette's accent.
    const Case cases[] = {
        {CheckStyle::round, false, true, QColor(0xEC, 0xAA, 0x0B)},
        {CheckStyle::round, false, false, Qt::white},
        {CheckStyle::square, true, true, palette.accent},
    };
    for (const Case& c : cases) {
        Deco deco;
        deco.checkStyle = c.style;
        deco.boldControls = c.bold;
        QImage image(26, 26, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintThemedCheckbox(painter, QRectF(0, 0, 26, 26), c.checked, palette, deco);
        // Ended by hand because the painter shares its scope with the image that is read next.
        painter.end();
        EXPECT_EQ(image.pixelColor(7, 16), c.fill) << int(c.style) << c.checked;
    }
}
