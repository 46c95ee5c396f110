/*
 * Clicks through the folder tree of an open workspace and checks what the controller then holds.
 * Rows, chevrons, swatches, tags and views are addressed by string keys made of a kind, a colon
 * and a path, name or id. Clicks change the controller and the tree's keys are read back from it;
 * where a test changes the controller directly, it calls refresh before using the tree. Menus are
 * answered through the dialog service.
 */
#include "ui/workspace_window/folder_tree.h"

#include "kit/async/wait_for.h"
#include "library/views.h"
#include "workspace_fixture.h"

namespace velumo {
namespace {

// Adds a small library to the workspace fixture: "notes" has a subfolder, "plain" has none, and
// one page lies in the root. Call openLibrary first in a test, since it also shows the window.
struct FolderTreeTest : test::WorkspaceFixture {
    void openLibrary()
    {
        openWith(QStringLiteral("Lib"), {{QStringLiteral("notes/a.md"), "# A\n#work text"},
                                         {QStringLiteral("notes/deep/b.md"), "b #home"},
                                         {QStringLiteral("plain/c.md"), "c"},
                                         {QStringLiteral("top.md"), "top"}});
        show();
    }
    QStringList folderKeys() const
    {
        QStringList keys;
        // The colon in the prefix matters: it keeps the "folderToggle:" keys of the chevrons out
        // of the result.
        for (const QString& key : tree()->keys())
            if (key.startsWith(QLatin1String("folder:")))
                keys << key;
        return keys;
    }
};

TEST_F(FolderTreeTest, ClickingTheSelectedFolderTogglesItAndTheChevronTogglesWithoutSelecting)
{
    openLibrary();
    // The root's key is the bare prefix, as its path is empty. "notes/deep" is missing because
    // folders start collapsed.
    EXPECT_EQ(folderKeys(), (QStringList{"folder:", "folder:notes", "folder:plain"}));

    // The chevron of a collapsed folder expands it; the root stays selected.
    clickTree(QStringLiteral("folderToggle:notes"));
    EXPECT_TRUE(controller->isExpanded(QStringLiteral("notes")));
    EXPECT_EQ(controller->folder(), QString());
    EXPECT_EQ(folderKeys(), (QStringList{"folder:", "folder:notes", "folder:notes/deep", "folder:plain"}));

    // A first click selects; a click on the selected folder with subfolders collapses it.
    clickTree(QStringLiteral("folder:notes"));
    EXPECT_EQ(controller->folder(), QStringLiteral("notes"));
    EXPECT_TRUE(controller->isExpanded(QStringLiteral("notes")));
    clickTree(QStringLiteral("folder:notes"));
    EXPECT_EQ(controller->folder(), QStringLiteral("notes"));
    EXPECT_FALSE(controller->isExpanded(QStringLiteral("notes")));

    // A selected folder without subfolders is selected again, not toggled.
    clickTree(QStringLiteral("folder:plain"));
    clickTree(QStringLiteral("folder:plain"));
    EXPECT_EQ(controller->folder(), QStringLiteral("plain"));
    // Without subfolders there is no chevron, so the row has no toggle key either.
    EXPECT_FALSE(tree()->keys().contains(QStringLiteral("folderToggle:plain")));
}

TEST_F(FolderTreeTest, SearchHidesTheSelectionButClickingAFolderEndsIt)
{
    openLibrary();
    clickTree(QStringLiteral("folder:plain"));
    // Waits for the search to finish, so that the refreshed tree already reflects it when the
    // click arrives.
    kit::waitFor(controller->setQuery(QStringLiteral("top")));
    refresh();
    // With a search the selected folder's row is not marked, so clicking it selects it (ending the search)
    // instead of toggling.
    clickTree(QStringLiteral("folder:plain"));
    EXPECT_EQ(controller->query(), QString());
    EXPECT_EQ(controller->folder(), QStringLiteral("plain"));
}

TEST_F(FolderTreeTest, ColourFilterSwatchesTagChipsAndViews)
{
    openLibrary();
    // Colouring the subfolder but not "notes" itself gives the filter below an uncoloured parent
    // to show.
    controller->setFolderColor(QStringLiteral("notes/deep"), QStringLiteral("red"));
    controller->setFolderColor(QStringLiteral("plain"), QStringLiteral("blue"));
    ASSERT_TRUE(kit::waitFor(controller->saveView(SmartView::create(QStringLiteral("Home"), ViewQuery{.tagsAll = {"home"}}))));
    refresh();
    QStringList swatches;
    for (const QString& key : tree()->keys())
        if (key.startsWith(QLatin1String("colorFilter:")))
            swatches << key;
    EXPECT_EQ(swatches, (QStringList{"colorFilter:red", "colorFilter:blue"}));

    clickTree(QStringLiteral("colorFilter:red"));
    EXPECT_EQ(controller->colorFilter(), QStringLiteral("red"));
    // No root row; the red folder's uncoloured parent is listed (dimmed) with the red folder open below it.
    EXPECT_EQ(folderKeys(), (QStringList{"folder:notes", "folder:notes/deep"}));
    // Clicking the active swatch a second time clears the filter.
    clickTree(QStringLiteral("colorFilter:red"));
    EXPECT_FALSE(controller->colorFilter());

    EXPECT_TRUE(tree()->keys().contains(QStringLiteral("tagRow:home")));
    clickTree(QStringLiteral("tagRow:work"));
    EXPECT_EQ(controller->tag(), QStringLiteral("work"));

    const QString viewId = controller->views().first().id();
    clickTree(QStringLiteral("viewRow:") + viewId);
    EXPECT_EQ(controller->viewId(), viewId);
    // Opening the view drops the tag chosen just before: the two do not stay active together.
    EXPECT_FALSE(controller->tag());
}

TEST_F(FolderTreeTest, SecondaryClicksOpenTheFolderAndViewMenus)
{
    openLibrary();
    ASSERT_TRUE(kit::waitFor(controller->saveView(SmartView::create(QStringLiteral("Home"), ViewQuery{}))));
    refresh();
    clickTree(QStringLiteral("folder:notes"), Qt::RightButton);
    QuestionInfo menu = test::waitForQuestion(dialogs());
    EXPECT_EQ(menu.kind, QuestionKind::menu);
    EXPECT_TRUE(menu.choices.contains(QStringLiteral("rename")));
    // An empty answer closes the menu without a choice.
    dialogs().answer(std::nullopt);
    // The first menu must be gone before the next click, or waitForQuestion would return at once
    // with the old one.
    ASSERT_TRUE(test::spinUntil([&] { return dialogs().openQuestions().isEmpty(); }));

    clickTree(QStringLiteral("viewRow:") + controller->views().first().id(), Qt::RightButton);
    menu = test::waitForQuestion(dialogs());
    EXPECT_EQ(menu.kind, QuestionKind::menu);
    dialogs().answer(std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return dialogs().openQuestions().isEmpty(); }));
    // The folder stayed as it was: a secondary click selects nothing.
    EXPECT_EQ(controller->folder(), QString());
}

TEST_F(FolderTreeTest, ALibraryOfANewerFormatOffersNoViewEditing)
{
    const QString dir = folder(QStringLiteral("Newer"));
    test::writeFile(dir + QStringLiteral("/a.md"), "a");
    LibraryStore::create(dir, QStringLiteral("Newer"));
    const QByteArray json = test::readFile(dir + QStringLiteral("/.velumo/library.json"));
    // Raises the version by replacing text, so it depends on the exact spacing LibraryStore
    // writes. If nothing matched, the file would stay at version 1 and the check for a missing
    // "newView" would fail.
    test::writeFile(dir + QStringLiteral("/.velumo/library.json"),
                    QByteArray(json).replace("\"formatVersion\": 1", "\"formatVersion\": 2"));
    // Written by hand before the library is opened, so there is a view to click although none can
    // be created in the tree.
    test::writeFile(dir + QStringLiteral("/.velumo/views/018f2a4e-1c2b-7a3d-8e4f-0123456789ab.json"),
                    R"({"id": "018f2a4e-1c2b-7a3d-8e4f-0123456789ab", "name": "Old", "query": {}})");
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
    settle();
    show();
    EXPECT_FALSE(tree()->keys().contains(QStringLiteral("newView")));
    // The stored view is still listed; only the ways to change it are withheld.
    ASSERT_EQ(controller->views().size(), 1);
    clickTree(QStringLiteral("viewRow:018f2a4e-1c2b-7a3d-8e4f-0123456789ab"), Qt::RightButton);
    // Lets a menu that was wrongly requested open first, so that finding no question means
    // something.
    QApplication::processEvents();
    EXPECT_TRUE(dialogs().openQuestions().isEmpty());
}

} // namespace
} // namespace velumo
