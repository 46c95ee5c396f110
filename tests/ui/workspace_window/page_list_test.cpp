/*
 * Drives the page list through a whole workspace page and checks titles, counts, row order,
 * clicks, menus, empty states and scrolling. A test writes files with chosen modification times,
 * opens the library, shows the page, then acts through the controller or through simulated clicks
 * and reads the result back from the widgets. The times decide the expected order, so they are set
 * before the library opens. After a direct controller call refresh() has to run before the widgets
 * are read, since the page follows the controller through queued syncs; the click helpers do this
 * themselves.
 */
#include "ui/workspace_window/page_list.h"

#include "kit/async/wait_for.h"
#include "library/views.h"
#include "ui/widgets/elided_label.h"
#include "ui/workspace_window/page_listing.h"
#include "workspace_fixture.h"

#include <QScrollBar>
#include <QSignalSpy>

namespace velumo {
namespace {

using test::setModified;

// Both constants are in microseconds: a day is 86400 s, which makes 86,400,000,000.
constexpr qint64 kDay = 86400LL * 1000000;
const qint64 kBase = 1735689600LL * 1000000;   // 2025-01-01

struct PageListTest : test::WorkspaceFixture {
    // Pages a, b, c, d in folder "f" (a newest), e in the root; "#work" on a, c and e.
    void openLibrary()
    {
        openDated(QStringLiteral("Lib"), {{QStringLiteral("f/a.md"), "#work alpha"},
                                          {QStringLiteral("f/b.md"), "bravo"},
                                          {QStringLiteral("f/c.md"), "#work charlie"},
                                          {QStringLiteral("f/d.md"), "delta"},
                                          {QStringLiteral("e.md"), "#work echo"}});
        show();
    }
    // Opens a library of these files, the first one newest and each next one a day older.
    void openDated(const QString& name, const QList<std::pair<QString, QByteArray>>& files)
    {
        const QString dir = folder(name);
        for (int i = 0; i < files.size(); ++i) {
            test::writeFile(QDir(dir).filePath(files.at(i).first), files.at(i).second);
            // Index 0 gets kBase itself and index 3 a time three days earlier, so the order of the
            // argument is the expected order by date.
            setModified(QDir(dir).filePath(files.at(i).first), kBase - i * kDay);
        }
        // A failing ASSERT here returns from this helper alone; the calling test still goes on.
        ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
        settle();
    }
    // Joins the two labels above the list, so one comparison covers both the title and the count
    // line.
    QString header() const
    {
        return page->findChild<ElidedLabel*>(QStringLiteral("pageListTitle"))->text() + QStringLiteral(" | ")
               + page->findChild<ElidedLabel*>(QStringLiteral("pageListCount"))->text();
    }
    QString id(const char* path) const { return idAt(QString::fromLatin1(path)); }
};

TEST_F(PageListTest, ModesHeadersAndOrder)
{
    openLibrary();
    // The root lists just the page that lies directly in it: e is counted, the four pages in f are
    // not.
    EXPECT_EQ(header(), QStringLiteral("Lib | 1 page · by date modified"));
    EXPECT_EQ(listedTitles(), QStringList{QStringLiteral("e")});

    controller->selectFolder(QStringLiteral("f"));
    refresh();
    EXPECT_EQ(header(), QStringLiteral("f | 4 pages · by date modified"));
    EXPECT_EQ(listedTitles(), (QStringList{"a", "b", "c", "d"}));

    kit::waitFor(controller->selectTag(QStringLiteral("work")));
    refresh();
    EXPECT_EQ(header(), QStringLiteral("#work | 3 pages · by date modified"));
    EXPECT_EQ(listedTitles(), (QStringList{"a", "c", "e"}));
    EXPECT_TRUE(list()->model()->showFolder());

    kit::waitFor(controller->setQuery(QStringLiteral("charlie")));
    refresh();
    EXPECT_EQ(header(), QStringLiteral("Search | 1 result"));
    EXPECT_EQ(listedTitles(), QStringList{QStringLiteral("c")});
    kit::waitFor(controller->setQuery(QStringLiteral("   ")));
    refresh();
    // A blank search is no search: the tag's list again.
    EXPECT_EQ(listModeOf(*controller), ListMode::tag);

    // No select call follows: saving the view is enough to bring it up. Its three results are a, c
    // and e, the pages tagged #work.
    ASSERT_TRUE(kit::waitFor(controller->saveView(SmartView::create(QStringLiteral("Work"), ViewQuery{.tagsAll = {"work"}}))));
    refresh();
    EXPECT_EQ(header(), QStringLiteral("Work | 3 results"));
}

TEST_F(PageListTest, PagesOfTheSameTimeKeepTheLibrarysOrderInAFolderAndATag)
{
    const QString dir = folder(QStringLiteral("Lib"));
    // The names are written out of alphabetical order and share one time, so the date cannot
    // decide between them and any other tie-break would show up against the library's own order.
    for (const char* name : {"m", "c", "x", "a", "q", "b"}) {
        const QString path = QDir(dir).filePath(QStringLiteral("f/%1.md").arg(QLatin1String(name)));
        test::writeFile(path, "#same");
        setModified(path, kBase);
    }
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
    settle();
    show();
    // The plain order: the live pages of the library as it holds them.
    QStringList plain;
    for (const PageMeta& meta : library().pages())
        plain << meta.id();

    controller->selectFolder(QStringLiteral("f"));
    refresh();
    EXPECT_EQ(list()->listedIds(), plain);
    kit::waitFor(controller->selectTag(QStringLiteral("same")));
    refresh();
    EXPECT_EQ(list()->listedIds(), plain);
}

TEST_F(PageListTest, ChineseHeader)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "a"}});
    show("xuan", "zh");
    EXPECT_EQ(header(), QString::fromUtf8("Lib | 1 页 · 按修改时间"));
    // The query matches no page, which also covers the count line at zero.
    kit::waitFor(controller->setQuery(QStringLiteral("nothing-matches")));
    refresh();
    EXPECT_EQ(header(), QString::fromUtf8("搜索 | 0 个结果"));
}

TEST_F(PageListTest, ANewPageGoesOnTopWhileTheSameListStaysOpen)
{
    openLibrary();
    controller->selectFolder(QStringLiteral("f"));
    refresh();
    // d becomes the newest; the open list keeps its remembered order until the folder is chosen again.
    test::writeFile(file(QStringLiteral("f/d.md")), "delta 2");
    test::writeFile(file(QStringLiteral("f/z.md")), "new");
    // The library notices files written behind its back some time later, so the test waits for z
    // before it reads the list.
    ASSERT_TRUE(waitUntil([&] { return library().pageByPath(QStringLiteral("f/z.md")).has_value(); }));
    refresh();
    EXPECT_EQ(listedTitles(), (QStringList{"z", "a", "b", "c", "d"}));
    controller->selectFolder(QStringLiteral("f"));
    refresh();
    // d and z were written right after each other, so either may be the newer one. Sorting the
    // first two titles checks that both are on top without fixing their order.
    QStringList newest = listedTitles().mid(0, 2);
    newest.sort();
    EXPECT_EQ(newest, (QStringList{"d", "z"}));
}

TEST_F(PageListTest, AnEditedPageKeepsItsRowAndTheRowsHoldTheLibrarysRecords)
{
    openLibrary();
    controller->selectFolder(QStringLiteral("f"));
    refresh();
    // Created after the folder is laid out, so the reset from choosing it is not counted.
    QSignalSpy resets(list()->model(), &QAbstractItemModel::modelReset);
    const QString c = id("f/c.md");
    const QString hash = library().pageById(c)->contentHash();
    test::writeFile(file(QStringLiteral("f/c.md")), "#work charlie 2");
    // The content hash tells that the library has read the edit; before that an unchanged list
    // would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return library().pageById(c)->contentHash() != hash; }));
    refresh();
    // c is the newest now, but the open list keeps its places and is not laid out again.
    EXPECT_EQ(listedTitles(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(resets.size(), 0);
    const PageListModel& model = *list()->model();
    // Keeping the rows in place must not leave old records in them: each row is compared with the
    // library's current record, which for c carries the new hash.
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.pages().at(row), *library().pageById(model.ids().at(row))) << row;
}

TEST_F(PageListTest, ClicksSelectAndPickWithShiftAndControl)
{
    openLibrary();
    controller->selectFolder(QStringLiteral("f"));
    refresh();
    clickCard(id("f/a.md"));
    EXPECT_EQ(controller->pageId(), id("f/a.md"));
    // Shift picks the whole range from the selected page a to c, so b comes along. The selected
    // page itself stays a.
    clickCard(id("f/c.md"), Qt::ShiftModifier);
    EXPECT_EQ(controller->pickedIn(list()->listedIds()), (QStringList{id("f/a.md"), id("f/b.md"), id("f/c.md")}));
    EXPECT_EQ(controller->pageId(), id("f/a.md"));
    // Control toggles one page: b was in the range and drops out, leaving a and c.
    clickCard(id("f/b.md"), Qt::ControlModifier);
    EXPECT_EQ(controller->pickedIn(list()->listedIds()), (QStringList{id("f/a.md"), id("f/c.md")}));
    // A plain click selects d and empties the picked set.
    clickCard(id("f/d.md"));
    EXPECT_EQ(controller->pageId(), id("f/d.md"));
    EXPECT_TRUE(controller->picked().isEmpty());

    // Ctrl on the selected page while nothing is picked adds it from the selection and removes it again.
    clickCard(id("f/d.md"), Qt::ControlModifier);
    EXPECT_TRUE(controller->picked().isEmpty());
    // With nothing picked, the selected page still counts as picked: isPicked() is true for d
    // although picked() is empty.
    EXPECT_TRUE(controller->isPicked(id("f/d.md")));
}

TEST_F(PageListTest, SecondaryClickOpensTheMenuForThePickedPagesOrForOne)
{
    openLibrary();
    controller->selectFolder(QStringLiteral("f"));
    refresh();
    clickCard(id("f/a.md"));
    clickCard(id("f/c.md"), Qt::ShiftModifier);

    // b lies inside the picked range a to c, so the menu is the one for several pages, and
    // dismissing it leaves all three picked.
    clickCard(id("f/b.md"), {}, Qt::RightButton);
    QuestionInfo menu = test::waitForQuestion(dialogs());
    EXPECT_EQ(menu.choices, (QStringList{"move", "delete"}));
    dialogs().answer(std::nullopt);
    // Waits until the first menu is gone, so that the next waitForQuestion() gets the new one.
    ASSERT_TRUE(test::spinUntil([&] { return dialogs().openQuestions().isEmpty(); }));
    EXPECT_EQ(controller->picked().size(), 3);

    // Outside the picked set: the picked pages are dropped and the page's own menu opens, selecting nothing.
    clickCard(id("f/d.md"), {}, Qt::RightButton);
    menu = test::waitForQuestion(dialogs());
    EXPECT_TRUE(menu.choices.contains(QStringLiteral("rename")));
    EXPECT_TRUE(controller->picked().isEmpty());
    EXPECT_EQ(controller->pageId(), id("f/a.md"));
    dialogs().answer(std::nullopt);
}

TEST_F(PageListTest, EmptyStatesOfferANewPage)
{
    openLibrary();
    // The blanks around the word are dropped: the texts below and the new file's name use plain
    // "zulu".
    kit::waitFor(controller->setQuery(QStringLiteral(" zulu ")));
    refresh();
    EXPECT_FALSE(list()->cards()->isVisible());
    EXPECT_EQ(page->findChild<ElidedLabel*>(QStringLiteral("emptyText"))->text(), QString::fromUtf8("No results for “zulu”"));
    EXPECT_EQ(page->findChild<ElidedLabel*>(QStringLiteral("emptyLink"))->text(), QString::fromUtf8("＋ New page “zulu”"));
    clickWidget(QStringLiteral("emptyLink"));
    ASSERT_TRUE(waitUntil([&] { return library().pageByPath(QStringLiteral("zulu.md")).has_value(); }));
    EXPECT_EQ(controller->pageId(), idAt(QStringLiteral("zulu.md")));

    ASSERT_TRUE(kit::waitFor(controller->createFolder(QString(), QStringLiteral("empty"))).has_value());
    controller->selectFolder(QStringLiteral("empty"));
    refresh();
    EXPECT_EQ(page->findChild<ElidedLabel*>(QStringLiteral("emptyText"))->text(), QStringLiteral("No pages here yet"));
    EXPECT_EQ(page->findChild<ElidedLabel*>(QStringLiteral("emptyLink"))->text(), QStringLiteral("＋ New page Ctrl+N"));
    // Without a search there is no text to name the page after, so the link asks with a prompt
    // instead of creating a page at once.
    clickWidget(QStringLiteral("emptyLink"));
    const QuestionInfo prompt = test::waitForQuestion(dialogs());
    EXPECT_EQ(prompt.kind, QuestionKind::prompt);
    dialogs().answer(std::nullopt);
}

TEST_F(PageListTest, RevealBringsAFarPageIntoViewAndLeavesAVisibleOneAlone)
{
    QList<std::pair<QString, QByteArray>> files;
    // Padded to three digits, so 7 gives p007. Each file is a day older than the one before, which
    // puts p200 at row 200.
    for (int i = 0; i < 300; ++i)
        files.append({QStringLiteral("many/p%1.md").arg(i, 3, 10, QLatin1Char('0')), "text"});
    openDated(QStringLiteral("Big"), files);
    show();
    controller->selectFolder(QStringLiteral("many"));
    refresh();
    // No scroll animation, so the end position is reached without waiting for one to play.
    list()->setRevealDuration(0);
    ASSERT_EQ(list()->listedIds().size(), 300);
    const QString far = list()->listedIds().at(200);
    QScrollBar* bar = list()->cards()->verticalScrollBar();
    // Row 200 must start out of view, or the reveal would have nothing to do.
    EXPECT_EQ(bar->value(), 0);

    controller->revealPage(far);
    refresh();
    ASSERT_TRUE(test::spinUntil([&] { return !list()->isRevealing(); }));
    const QRect card = list()->cardRect(far);
    const QRect viewport = list()->cards()->viewport()->rect();
    EXPECT_TRUE(viewport.contains(card)) << card.y() << " in " << viewport.height();
    const int offset = bar->value();
    EXPECT_GT(offset, 0);

    // A card already fully visible: no scrolling.
    const QString visible = list()->listedIds().at(201);
    ASSERT_TRUE(viewport.contains(list()->cardRect(visible)));
    controller->revealPage(visible);
    refresh();
    ASSERT_TRUE(test::spinUntil([&] { return !list()->isRevealing(); }));
    EXPECT_EQ(bar->value(), offset);

    // A partly visible card scrolls to 30 % of the height.
    const int row = (offset + viewport.height() - 20) / list()->cardHeight();
    const QString partly = list()->listedIds().at(row);
    ASSERT_FALSE(viewport.contains(list()->cardRect(partly)));
    controller->revealPage(partly);
    refresh();
    ASSERT_TRUE(test::spinUntil([&] { return !list()->isRevealing(); }));
    const QRect moved = list()->cardRect(partly);
    // The share is taken of the height left over beside the card: 600 px with a 90 px card gives
    // 0.3 * 510 = 153. One pixel of tolerance covers rounding, as scroll positions are whole
    // numbers.
    EXPECT_NEAR(moved.top(), 0.3 * (viewport.height() - list()->cardHeight()), 1.0);
}

TEST_F(PageListTest, ChangingFolderKeepsTheScrollOffsetWithinTheNewList)
{
    QList<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 60; ++i)
        files.append({QStringLiteral("one/p%1.md").arg(i), "x"});
    for (int i = 0; i < 40; ++i)
        files.append({QStringLiteral("two/q%1.md").arg(i), "y"});
    openWith(QStringLiteral("Lib"), files);
    show();
    controller->selectFolder(QStringLiteral("one"));
    refresh();
    QScrollBar* bar = list()->cards()->verticalScrollBar();
    bar->setValue(600);
    controller->selectFolder(QStringLiteral("two"));
    refresh();
    // The second list is shorter, so its scroll range may end before 600; the offset is then cut
    // to that maximum.
    EXPECT_EQ(bar->value(), std::min(600, bar->maximum()));
    // Guards the check above: if the second list fitted without scrolling, both sides there would
    // be 0 and it would pass for nothing.
    EXPECT_GT(bar->value(), 0);
}

} // namespace
} // namespace velumo
