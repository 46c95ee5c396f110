/*
 * Covers creating, renaming, moving and deleting pages, singly and several at once. A test starts
 * an action, which suspends at each menu or question; reply() answers that question and returns
 * its description for checking, and finish() lets the action end. Only then are the files, the
 * trash or the message inspected. A page's metadata is a snapshot, so it is looked up again after
 * a move.
 */
#include "ui/actions/actions.h"

#include "actions_fixture.h"
#include "l10n/l.h"

namespace velumo {
namespace {

using test::readFile;
using test::writeFile;

struct PageActions : test::ActionsFixture {};

TEST_F(PageActions, NewPageGoesToTheSelectedFolderOrToTheRootWhileSearching)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("notes/a.md"), "# A"}});
    controller->selectFolder(QStringLiteral("notes"));
    auto action = newPage(page, *controller);
    // The typed name is trimmed and given its extension: "  Plan  " becomes notes/Plan.md.
    const QuestionInfo info = reply(QStringLiteral("  Plan  "));
    EXPECT_EQ(info.title, QStringLiteral("New Page"));
    EXPECT_EQ(info.text, QStringLiteral("Untitled"));
    finish(std::move(action));
    EXPECT_TRUE(exists(QStringLiteral("notes/Plan.md")));

    // "notes" was selected before the search, yet a running query makes the root the parent, so
    // Loose.md lands there.
    kit::waitFor(controller->setQuery(QStringLiteral("A")));
    EXPECT_EQ(newFolderParent(*controller), QString());
    auto searching = newPage(page, *controller);
    reply(QStringLiteral("Loose"));
    finish(std::move(searching));
    EXPECT_TRUE(exists(QStringLiteral("Loose.md")));

    auto cancelled = newPage(page, *controller);
    reply(std::nullopt);
    finish(std::move(cancelled));
    // a.md, Plan.md and Loose.md make three; the cancelled page adds no file.
    EXPECT_EQ(library().files().size(), 3);
}

TEST_F(PageActions, NewPageWithoutALibraryAsksNothing)
{
    // No reply is given, so the action has to end by itself when no library is open.
    finish(newPage(page, *controller));
    EXPECT_TRUE(dialogs().openQuestions().isEmpty());
}

TEST_F(PageActions, NewFolderInTheGivenParent)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("notes/a.md"), "a"}});
    auto action = newFolder(page, *controller, QStringLiteral("notes"));
    EXPECT_EQ(reply(QStringLiteral("Ideas")).text, QStringLiteral("New Folder"));
    finish(std::move(action));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("notes/Ideas"))).isDir());
    // The new folder also becomes the selected one.
    EXPECT_EQ(controller->folder(), QStringLiteral("notes/Ideas"));
}

TEST_F(PageActions, RenamingAPageRewritesLinksAndReportsThem)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "See [[b]]."}, {QStringLiteral("b.md"), "B"},
                                     {QStringLiteral("c.md"), "alone"}});
    auto action = pageMenu(page, *controller, *library().pageByPath(QStringLiteral("b.md")), QPoint(10, 10));
    const QuestionInfo menu = reply(QStringLiteral("rename"));
    EXPECT_EQ(menu.choices, (QStringList{QStringLiteral("rename"), QStringLiteral("move"), QStringLiteral("share"),
                                         QStringLiteral("reveal"), QStringLiteral("delete")}));
    // The menu's answer only opens the name question, so a second reply is needed to carry out the
    // rename.
    EXPECT_EQ(reply(QStringLiteral("Bee")).text, QStringLiteral("b"));   // the name without its extension
    finish(std::move(action));
    EXPECT_TRUE(exists(QStringLiteral("Bee.md")));
    // The one link [[b]] in a.md becomes [[Bee]], which gives the "1 links in 1 pages" reported
    // below.
    EXPECT_EQ(readFile(file(QStringLiteral("a.md"))), QByteArray("See [[Bee]]."));
    EXPECT_EQ(messages->message(), QStringLiteral("Updated 1 links in 1 pages"));

    // A rename that rewrites no links shows nothing.
    messages->showMessage(QString());
    // No page links to c.md. The message was emptied just before, so text left from the first
    // rename cannot be mistaken for a new one.
    auto quiet = renamePage(page, *controller, *library().pageByPath(QStringLiteral("c.md")));
    reply(QStringLiteral("Sea"));
    finish(std::move(quiet));
    EXPECT_TRUE(exists(QStringLiteral("Sea.md")));
    EXPECT_EQ(messages->message(), QString());
}

TEST_F(PageActions, MovingAndDeletingFromThePageMenu)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "a"}, {QStringLiteral("box/keep.md"), "k"}});
    const PageMeta a = *library().pageByPath(QStringLiteral("a.md"));
    auto move = pageMenu(page, *controller, a, QPoint(10, 10));
    reply(QStringLiteral("move"));
    EXPECT_EQ(reply(QStringLiteral("box")).kind, QuestionKind::folderPicker);
    finish(std::move(move));
    EXPECT_TRUE(exists(QStringLiteral("box/a.md")));

    // `a` still describes the page at its old path, so the page is fetched again from where it now
    // lies.
    const PageMeta moved = *library().pageByPath(QStringLiteral("box/a.md"));
    auto declined = pageMenu(page, *controller, moved, QPoint(10, 10));
    reply(QStringLiteral("delete"));
    // No answer counts as a refusal: the question is shown, but the file stays.
    const QuestionInfo question = reply(std::nullopt);
    EXPECT_EQ(question.text, QStringLiteral("“a.md” will be moved to the Trash, where you can put it back."));
    finish(std::move(declined));
    EXPECT_TRUE(exists(QStringLiteral("box/a.md")));

    // deletePage skips the menu, so the confirmation is the first question to answer.
    auto confirmed = deletePage(page, *controller, moved);
    reply(QStringLiteral("yes"));
    finish(std::move(confirmed));
    EXPECT_FALSE(exists(QStringLiteral("box/a.md")));
    // Exactly one item also shows that the declined attempt put nothing in the trash.
    EXPECT_EQ(controller->trashItems().size(), 1);
}

TEST_F(PageActions, SeveralPagesMoveOrGoToTheTrashTogether)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "a"}, {QStringLiteral("b.md"), "b"}, {QStringLiteral("box/c.md"), "c"}});
    // The ids are read before the move, while the pages can still be found under these paths.
    const QStringList ids{idAt(QStringLiteral("a.md")), idAt(QStringLiteral("b.md"))};
    auto move = pagesMenu(page, *controller, ids, QPoint(10, 10));
    reply(QStringLiteral("Move 2 Pages to…"));   // chosen by its label
    EXPECT_EQ(reply(QStringLiteral("box")).title, QStringLiteral("Move 2 Pages to…"));
    finish(std::move(move));
    EXPECT_TRUE(exists(QStringLiteral("box/a.md")) && exists(QStringLiteral("box/b.md")));

    // The menu for several pages also accepts a single id, and its texts then keep the plural form
    // with the number 1.
    auto trash = pagesMenu(page, *controller, {idAt(QStringLiteral("box/c.md"))}, QPoint(10, 10));
    reply(QStringLiteral("delete"));
    const QuestionInfo question = reply(QStringLiteral("yes"));
    EXPECT_EQ(question.title, QStringLiteral("Delete 1 Pages"));
    finish(std::move(trash));
    EXPECT_FALSE(exists(QStringLiteral("box/c.md")));
    EXPECT_EQ(L::forLanguage(QStringLiteral("en")).movePagesToTrash(1), QStringLiteral("Move 1 Pages to Trash"));
}

TEST_F(PageActions, AMenuWhosePageWentAwayDoesNothing)
{
    openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "a"}});
    // The menu is opened on behalf of this row, a child of the page, so that the row can vanish
    // while the page and its dialogs remain.
    auto* row = new QWidget(page);
    auto action = pageMenu(row, *controller, *library().pageByPath(QStringLiteral("a.md")), QPoint(10, 10));
    // The menu must be open before the row is deleted; otherwise the test would not cover a widget
    // lost during the wait.
    test::waitForQuestion(dialogs());
    delete row;
    dialogs().answer(QStringLiteral("delete"));
    finish(std::move(action));
    // "delete" would normally lead to a confirmation. With the row gone the action must end before
    // asking it, and the file must survive.
    EXPECT_TRUE(dialogs().openQuestions().isEmpty());
    EXPECT_TRUE(exists(QStringLiteral("a.md")));
}

} // namespace
} // namespace velumo
