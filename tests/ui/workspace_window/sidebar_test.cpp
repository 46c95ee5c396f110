/*
 * Covers the sidebar beside the page list: the library menu, the search field, the folder button,
 * the trash row, the indexing hint and the read-only mark. One plain test feeds the function that
 * picks the menu's recent libraries; the others open real libraries in a temporary folder, show
 * the page and act through clicks and key strokes. Menus and prompts arrive as questions of the
 * dialog service, so a test clicks, waits for the question, answers it by its key and then waits
 * for the effect. Effects are read from the controller as well as from the widgets, because the
 * two can differ on purpose.
 */
#include "ui/workspace_window/sidebar.h"

#include "kit/async/completer.h"
#include "kit/async/wait_for.h"
#include "library/index/search_index.h"
#include "ui/actions/actions.h"
#include "ui/pickers/appearance_buttons.h"
#include "ui/widgets/elided_label.h"
#include "workspace_fixture.h"

#include <QLineEdit>

namespace velumo {
namespace {

// The open library is not filtered out of a longer list: {a, b} with a open stays {a, b}. The list
// is dropped as a whole when the open library is its only entry.
TEST(SidebarMenuTest, RecentRootsOfTheLibraryMenu)
{
    const QString a = QStringLiteral("/libs/a"), b = QStringLiteral("/libs/b");
    const struct {
        const char* name;
        QStringList recent;
        QString current;
        QStringList listed;
    } cases[] = {
        {"only the open library", {a}, a, {}},
        {"none at all", {}, a, {}},
        {"one other library", {b}, a, {b}},
        {"two", {a, b}, a, {a, b}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(recentMenuRoots(row.recent, row.current), row.listed) << row.name;
}

struct SidebarTest : test::WorkspaceFixture {
    // These helpers look the widgets up anew on each call, because show() builds a new page and a
    // stored pointer would still refer to the old one.
    Sidebar* sidebar() const { return page->sidebar(); }
    QLineEdit* search() const { return sidebar()->searchField(); }
    QString trashCount() const { return sidebar()->findChild<ElidedLabel*>(QStringLiteral("trashCount"))->text(); }
    bool trashSelected() const { return sidebar()->findChild<HoverRow*>(QStringLiteral("trashRow"))->isSelected(); }
};

TEST_F(SidebarTest, LibraryMenuListsRecentLibrariesAndOpensOrClosesThem)
{
    // The order matters: Main is opened last, so it is the open library and comes first in the
    // menu, with Other after it.
    openWith(QStringLiteral("Other"), {{QStringLiteral("o.md"), "o"}});
    openWith(QStringLiteral("Main"), {{QStringLiteral("m.md"), "m"}});
    show();
    const QString other = folder(QStringLiteral("Other"));
    const QString main = folder(QStringLiteral("Main"));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("libraryName"))->accessibleName(),
              QString::fromUtf8("Main ▾"));

    clickWidget(QStringLiteral("libraryHeader"));
    QuestionInfo menu = test::waitForQuestion(dialogs());
    EXPECT_EQ(menu.choices, (QStringList{"current", "reveal:" + main, "lib:" + other, "reveal:" + other, "open", "new",
                                         "import", "close"}));
    // The open library's entry does nothing.
    dialogs().answer(QStringLiteral("current"));
    ASSERT_TRUE(test::spinUntil([&] { return dialogs().openQuestions().isEmpty(); }));
    EXPECT_EQ(controller->session()->library().store().root(), main);

    clickWidget(QStringLiteral("libraryHeader"));
    test::waitForQuestion(dialogs());
    dialogs().answer(QStringLiteral("lib:") + other);
    // The session is tested before it is used, since the pointer is null while no library is open.
    ASSERT_TRUE(waitUntil([&] { return controller->session() && controller->session()->library().store().root() == other; }));
}

TEST_F(SidebarTest, CloseLibraryIsRememberedAsClosedByTheUser)
{
    openWith(QStringLiteral("Main"), {{QStringLiteral("m.md"), "m"}});
    show();
    clickWidget(QStringLiteral("libraryHeader"));
    QuestionInfo menu = test::waitForQuestion(dialogs());
    // A single recent library that is the open one: the menu starts with "open".
    EXPECT_EQ(menu.choices.first(), QStringLiteral("open"));
    dialogs().answer(QStringLiteral("close"));
    ASSERT_TRUE(waitUntil([&] { return !controller->session(); }));
    // Closing through the menu leaves no last library in the settings.
    EXPECT_FALSE(controller->settings().lastLibrary());
}

TEST_F(SidebarTest, SearchFieldDrivesTheSearchAndIsEmptiedBySelecting)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("f/a.md"), "apple"}, {QStringLiteral("b.md"), "banana"}});
    show();
    EXPECT_EQ(search()->placeholderText(), QStringLiteral("Search"));
    QTest::keyClicks(search(), QStringLiteral("apple"));
    settle();
    EXPECT_EQ(controller->query(), QStringLiteral("apple"));
    ASSERT_TRUE(waitUntil([&] { return controller->hits().size() == 1; }));
    // Rebuilding with the search running leaves the text alone.
    refresh();
    EXPECT_EQ(search()->text(), QStringLiteral("apple"));

    clickTree(QStringLiteral("folder:f"));
    EXPECT_EQ(search()->text(), QString());
    // Emptying the field is no edit: the controller's search stays empty and is not set again.
    takeNotifications();
    settle();
    EXPECT_EQ(controller->query(), QString());
    EXPECT_EQ(takeNotifications(), 0);
}

TEST_F(SidebarTest, NewFolderGoesToTheRootWhileSearching)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("f/a.md"), "apple"}});
    show();
    // f is selected first and would be the natural parent. The running search overrides it, so the
    // folder becomes "Made" in the root and not "f/Made".
    clickTree(QStringLiteral("folder:f"));
    QTest::keyClicks(search(), QStringLiteral("apple"));
    settle();
    clickWidget(QStringLiteral("newFolderButton"));
    EXPECT_EQ(test::waitForQuestion(dialogs()).title, QStringLiteral("New Folder"));
    dialogs().answer(QStringLiteral("Made"));
    ASSERT_TRUE(waitUntil([&] { return controller->folders().contains(QStringLiteral("Made")); }));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("Made"))).isDir());
}

TEST_F(SidebarTest, TrashRowCountAndSelection)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "a"}, {QStringLiteral("b.md"), "b"}});
    show();
    // An empty trash shows no number at all, not "0".
    EXPECT_EQ(trashCount(), QString());
    ASSERT_TRUE(kit::waitFor(controller->deletePage(idAt(QStringLiteral("a.md")))));
    refresh();
    EXPECT_EQ(trashCount(), QStringLiteral("1"));
    // Deleting a page fills the trash but does not select it.
    EXPECT_FALSE(trashSelected());
    clickWidget(QStringLiteral("trashRow"));
    EXPECT_TRUE(controller->trashSelected());
    EXPECT_TRUE(trashSelected());
    // A search hides the mark, though the trash stays selected.
    QTest::keyClicks(search(), QStringLiteral("b"));
    refresh();
    EXPECT_TRUE(controller->trashSelected());
    EXPECT_FALSE(trashSelected());
}

TEST_F(SidebarTest, HintWhileTheFirstIndexSynchronisationRuns)
{
    // The first synchronisation waits until the test lets it go.
    auto release = std::make_shared<kit::Completer<bool>>();
    LibrarySession::Options options;
    options.sync = [release](SearchIndex& index, Library& library) -> QCoro::Task<void> {
        // Holds the index back until complete() is called below; the real synchronisation runs
        // after that.
        co_await *release;
        co_await index.sync(library);
    };
    controller->setSessionOptions(options);
    // Kept short so that openLibrary() can finish while the synchronisation is still held back.
    controller->setFirstSyncWait(std::chrono::milliseconds(10));
    const QString dir = folder(QStringLiteral("Slow"));
    test::writeFile(dir + QStringLiteral("/a.md"), "a");
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
    // Without this, show() would wait for the indexing to end, which cannot happen before the
    // release further down.
    awaitIndex = false;
    show("xuan", "zh");
    EXPECT_TRUE(controller->indexing());
    EXPECT_EQ(search()->placeholderText(), QString::fromUtf8("正在建立索引…"));
    release->complete(true);
    ASSERT_TRUE(waitUntil([&] { return !controller->indexing(); }));
    refresh();
    EXPECT_EQ(search()->placeholderText(), QString::fromUtf8("搜索"));
}

TEST_F(SidebarTest, ALibraryOfANewerFormatReadsReadOnly)
{
    const QString dir = folder(QStringLiteral("Newer"));
    LibraryStore::create(dir, QStringLiteral("Newer"));
    const QByteArray json = test::readFile(dir + QStringLiteral("/.velumo/library.json"));
    // The new library is written with format version 1; raising it to 2 makes it newer than the
    // program's own. If the text to replace were not found, the file would stay at version 1 and
    // the header check would fail.
    test::writeFile(dir + QStringLiteral("/.velumo/library.json"),
                    QByteArray(json).replace("\"formatVersion\": 1", "\"formatVersion\": 2"));
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
    settle();
    show();
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("libraryName"))->accessibleName(),
              QString::fromUtf8("Newer ▾ Read-only"));
}

TEST_F(SidebarTest, NewFolderLabelShowsWholeBesideTheAppearanceButtons)
{
    openWith(QStringLiteral("Lib"), {});
    // Filled before the first show(), so that each sidebar built in the loop has the buttons that
    // compete with the label for room.
    screenSlots().appearanceButtons = [](WorkspaceController& controller) { return createAppearanceButtons(controller); };
    // At the sidebar's default width; the sheet look keeps only 12 + 6 px of it for the sheet's edges.
    const struct {
        const char* theme;
        const char* language;
    } cases[] = {{"xuan", "en"}, {"xuan", "zh"}, {"paper3d", "zh"}, {"paper3d-dark", "zh"}, {"bauhaus", "en"}};
    for (const auto& c : cases) {
        show(c.theme, c.language);
        settle();
        const auto* label = sidebar()->findChild<ElidedLabel*>(QStringLiteral("newFolderLabel"));
        const auto* appearance = sidebar()->findChild<QWidget*>(QStringLiteral("appearanceButtons"));
        ASSERT_TRUE(label && appearance);
        // Makes sure that the buttons really take up space; beside an empty widget the label would
        // fit in any case.
        EXPECT_GT(appearance->width(), 70) << c.theme;
        // The label shortens its text when it is too narrow, so its width must reach the full
        // advance of the text in its own font.
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text())) << c.theme << " " << c.language;
    }
    screenSlots().appearanceButtons = nullptr;
}

} // namespace
} // namespace velumo
