/*
 * Drives a ReadingView inside a themed window with text, scrolling, mouse and wheel input, and
 * checks what it builds, selects and reports. Text goes in through setMarkdown and is mostly read
 * back as the selection, which shows what is rendered rather than what was passed in. Bodies of
 * 65536 code units or more load asynchronously, so those tests wait for loadFinished before
 * looking. Clicks on links end in the context's callbacks, which the shared fixture records as
 * strings.
 */
#include "ui/reading/reading_view.h"

#include "ui/reading/reading_parse.h"
#include "ui/reading/reading_style.h"
#include "ui/theme/body_font.h"
#include "ui/widgets/widget_fixture.h"

#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

QString paragraphs(int count, const QString& word = QStringLiteral("Paragraph"))
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("%1 %2").arg(word).arg(i);
    return parts.join(QStringLiteral("\n\n"));
}

// A body of exactly `units` UTF-16 code units, starting with `word`.
QString bodyOf(int units, const QString& word)
{
    // units must not be smaller than the word's length, because the difference is filled with "a":
    // 65535 with "Short" is 5 letters and 65530 fillers. The different first words tell which body
    // is on screen.
    return word + QString(units - word.size(), QLatin1Char('a'));
}

// A view of 600 by 400 with a fixed page and two known library paths. The callbacks capture this,
// so a copy of the fixture would still report into the first one's calls. The view is created as a
// child of the window and is not deleted here.
struct View {
    ThemedWindow window;
    QStringList calls;
    ReadingView* view;

    explicit View(int chunkSize = 16)
    {
        ReadingContext context;
        context.pagePath = QStringLiteral("page.md");
        context.resolver = LinkResolver({"page.md", "other.md"});
        context.onOpenPage = [this](const QString& path) { calls << "open " + path; };
        context.onMissing = [this](const QString& target) { calls << "missing " + target; };
        view = new ReadingView(context, window.get(), chunkSize);
        view->setGeometry(0, 0, 600, 400);
        view->show();
    }

    // The start of the first line of text.
    QPoint firstText() const { return QPoint(42, 52); }
};

} // namespace

// Headings take the theme's heading face, as the rich-text editor draws them: serif under a serif body.
TEST(ReadingView, headingsTakeTheThemesHeadingFace)
{
    for (const char* theme : {"typo", "typo-dark", "xuan"}) {
        ThemedWindow window(theme);
        const BodyFont body = BodyFont::of(window.get());
        const ReadingStyle style = ReadingStyle::of(window.get());
        // The expected families come from applying the heading face to a default QFont, so the
        // test holds whatever family a theme names.
        EXPECT_EQ(style.heading.families(), body.applyHeading(QFont()).families()) << theme;
        EXPECT_EQ(style.headingFormat(1).font().families(), body.applyHeading(QFont()).families()) << theme;
        EXPECT_EQ(style.heading.weight(), QFont::DemiBold) << theme;
    }
}

TEST(ReadingView, buildsOnlyTheChunksScrolledIntoView)
{
    View v;
    // At this height the first 16 paragraphs already reach past the lower edge, so the other two
    // chunks have no reason to be built yet.
    v.view->resize(600, 200);
    v.view->setMarkdown(paragraphs(40));
    EXPECT_EQ(v.view->chunkSizes(), (std::vector<int>{16, 16, 8}));
    EXPECT_EQ(v.view->builtChunks(), (std::vector<bool>{true, false, false}));
    v.view->verticalScrollBar()->setValue(v.view->verticalScrollBar()->maximum());
    // Building a chunk corrects the estimated height: keep going to the real end.
    for (int i = 0; i < 4; ++i)
        v.view->verticalScrollBar()->setValue(v.view->verticalScrollBar()->maximum());
    EXPECT_TRUE(v.view->builtChunks().back());
}

TEST(ReadingView, parsesLongBodiesOnTheWorkerAndShowsOnlyTheNewestText)
{
    View v;
    // Each load ends in one signal whose argument tells whether its text was shown, including
    // loads overtaken by a newer text.
    QSignalSpy finished(v.view, &ReadingView::loadFinished);
    v.view->setMarkdown(bodyOf(65535, QStringLiteral("Short")));
    EXPECT_TRUE(v.view->isLoaded()); // at once, on this thread
    // Drops whatever the short load emitted, so that the count of two below stands for the two
    // long parses.
    finished.clear();

    // A long body leaves the previous rendering until its parse is back.
    v.view->setMarkdown(bodyOf(65536, QStringLiteral("First")));
    v.view->selectAll();
    EXPECT_TRUE(v.view->selectedText().startsWith(QStringLiteral("Short")));
    v.view->setMarkdown(bodyOf(70000, QStringLiteral("Second")));
    // Both parses must report before the result is judged. Stopping at the first signal could miss
    // an outdated parse that comes back late and replaces the newer text.
    while (finished.size() < 2)
        ASSERT_TRUE(finished.wait(60000));
    // Each parse runs on a thread of its own, so either may come back first; only the newest is shown.
    const QList<bool> shown{finished[0][0].toBool(), finished[1][0].toBool()};
    // The order of the signals is open, so the test counts the shown loads instead of expecting a
    // position.
    EXPECT_EQ(shown.count(true), 1);
    v.view->selectAll();
    EXPECT_TRUE(v.view->selectedText().startsWith(QStringLiteral("Second")));

    // A short text given while a long one parses wins over it.
    finished.clear();
    v.view->setMarkdown(bodyOf(65536, QStringLiteral("Long")));
    v.view->setMarkdown(QStringLiteral("Tiny"));
    while (finished.size() < 2)
        ASSERT_TRUE(finished.wait(60000));
    // The short text loads within setMarkdown and signals first, so the second signal belongs to
    // the overtaken long parse and must carry false.
    EXPECT_EQ(finished[1][0].toBool(), false);
    v.view->selectAll();
    EXPECT_EQ(v.view->selectedText(), QStringLiteral("Tiny"));
}

TEST(ReadingView, showsTheTagRowOnlyForPagesWithTags)
{
    View v;
    v.view->setMarkdown(QStringLiteral("---\ntags: [a, b]\n---\nText #b and #c\n"));
    // The front matter gives a and b, the text gives b and c; b is kept once, at its first place.
    EXPECT_EQ(v.view->tags(), (QStringList{"a", "b", "c"}));
    v.view->selectAll();
    // The tag row takes part in the selection as a line of its own, while the front matter itself
    // is not rendered.
    EXPECT_EQ(v.view->selectedText(), QStringLiteral("#a #b #c\nText #b and #c"));

    v.view->setMarkdown(QStringLiteral("Text without tags"));
    EXPECT_TRUE(v.view->tags().isEmpty());
    // The text stands where the tag row stood.
    QTest::mouseDClick(v.view->viewport(), Qt::LeftButton, {}, v.firstText());
    // A double click selects the word under the pointer. Getting "Text" at the fixture's first
    // text position shows that the hidden row leaves no gap above the page.
    EXPECT_EQ(v.view->selectedText(), QStringLiteral("Text"));
}

TEST(ReadingView, selectsAndCopiesAcrossChunks)
{
    // With one node per chunk, the paragraph, the code block and the last paragraph lie in three
    // chunks, so the drag has to cross two borders.
    View v(1);
    v.view->setMarkdown(QStringLiteral("one\n\n```\ncode line\n```\n\nthree"));
    ASSERT_EQ(v.view->chunkSizes(), (std::vector<int>{1, 1, 1}));
    QWidget* viewport = v.view->viewport();
    // The drag starts just left of and above the first text position and ends near the lower right
    // corner of the 600 by 400 view, so it spans the whole page.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(40, 45));
    QTest::mouseMove(viewport, QPoint(300, 200));
    QTest::mouseMove(viewport, QPoint(580, 390));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(580, 390));
    EXPECT_EQ(v.view->selectedText(), QStringLiteral("one\ncode line\nthree"));
}

TEST(ReadingView, wikiLinkClicksOpenOrReportTheTarget)
{
    const struct {
        const char* markdown;
        const char* call;
    } cases[] = {
        {"[[other]]", "open other.md"},
        {"[[Nowhere]]", "missing Nowhere"},
    };
    for (const auto& c : cases) {
        View v;
        v.view->setMarkdown(QString::fromUtf8(c.markdown));
        // The link is the first thing on the page, so the first text position falls on it.
        QTest::mouseClick(v.view->viewport(), Qt::LeftButton, {}, v.firstText());
        EXPECT_TRUE(spinUntil([&] { return !v.calls.isEmpty(); }));
        EXPECT_EQ(v.calls.join(';'), QString::fromUtf8(c.call));
    }
}

TEST(ReadingView, longCodeLinesScrollSidewaysInsideTheirBlock)
{
    View v;
    // 300 letters without a space cannot fit the 600 pixel view, and a code line is not wrapped,
    // so the block has something to scroll.
    v.view->setMarkdown(QStringLiteral("```\n") + QString(300, QLatin1Char('w')) + QStringLiteral("\nend\n```\n\nafter"));
    const QImage before = v.view->viewport()->grab().toImage();
    // The pixel delta is empty and the angle delta is -240 sideways, two notches of 120 on an
    // ordinary wheel. The position lies over the code block at the top of the page.
    QWheelEvent wheel(QPointF(200, 60), QPointF(v.view->viewport()->mapToGlobal(QPoint(200, 60))), QPoint(), QPoint(-240, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.view->viewport(), &wheel);
    const QImage after = v.view->viewport()->grab().toImage();
    EXPECT_NE(before, after);
    // The picture changed while the page stayed at 0, so the movement happened inside the block.
    EXPECT_EQ(v.view->verticalScrollBar()->value(), 0);
}

TEST(ReadingView, assistiveToolsSeeItsImagesByTheirLabels)
{
    View v;
    v.view->setMarkdown(QStringLiteral("Intro\n\n![Web](https://example.org/p.png)\n\n![[Nowhere.png|Lost]]"));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(v.view);
    ASSERT_TRUE(view);
    QStringList names;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        ASSERT_TRUE(child);
        // An index and its child must lead to each other, or a tool walking the tree would lose
        // its place.
        EXPECT_EQ(view->indexOfChild(child), i);
        if (child->role() != QAccessible::Graphic)
            continue;
        names << child->text(QAccessible::Name);
        EXPECT_EQ(child->parent(), view);
        // The image lies inside the view, where a pointer finds it.
        const QRect rect = child->rect();
        // Accessible rectangles are in screen coordinates, so the view's corner is mapped to the
        // screen before comparing.
        EXPECT_TRUE(QRect(v.view->mapToGlobal(QPoint()), v.view->size()).contains(rect)) << child->text(QAccessible::Name).toStdString();
        EXPECT_EQ(view->childAt(rect.center().x(), rect.center().y()), child);
    }
    // A missing embed is still listed as an image, labelled with its alias "Lost" rather than its
    // file name.
    EXPECT_EQ(names, (QStringList{"Web", "Not found: Lost"}));

    // The interface obtained earlier is kept on purpose: the same object must stop listing the
    // images once the text is replaced.
    v.view->setMarkdown(QStringLiteral("No images"));
    for (int i = 0; i < view->childCount(); ++i)
        EXPECT_NE(view->child(i)->role(), QAccessible::Graphic);
}
