/*
 * Runs the controller's page, folder and trash commands on real library folders and checks that
 * selection, tags, colours, links and error state stay in step with the files. Each test fills and
 * opens a library, waits for a command to finish, then compares the controller's state with the
 * index and the disk. The three suite names are aliases of one fixture. Calling
 * takeNotifications() and ignoring its result resets the count, so the next call covers only the
 * steps in between.
 */
#include "workspace/workspace_controller.h"

#include "controller_fixture.h"
#include "library/library_store.h"


using namespace velumo;
using namespace velumo::test;

namespace {

using PageCommands = ControllerFixture;
using FolderCommands = ControllerFixture;
using TrashCommands = ControllerFixture;

TEST_F(PageCommands, CreatingAPageSelectsItInItsFolder)
{
    // The test starts from a selected tag and source mode so that it can see createPage undo both:
    // the tag is cleared and the mode becomes edit.
    openWith("create", {{"f/p.md", "#t\n"}});
    kit::waitFor(controller->selectTag("t"));
    controller->setMode(ViewMode::source);
    takeNotifications();
    const std::optional<PageMeta> page = kit::waitFor(controller->createPage("f", "New"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->path(), "f/New.md");
    EXPECT_EQ(controller->folder(), "f");
    EXPECT_FALSE(controller->tag());
    EXPECT_EQ(controller->pageId(), page->id());
    EXPECT_EQ(controller->mode(), ViewMode::edit);
    EXPECT_EQ(takeNotifications(), 4); // wrapper start and end, selectFolder, the new page

    // The quick capture into a folder that is not listed creates it and leaves the selection alone.
    const std::optional<PageMeta> note = kit::waitFor(controller->addPageQuietly("inbox", "Note", "hello"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->path(), "inbox/Note.md");
    EXPECT_EQ(readFile(file("inbox/Note.md")), "hello");
    EXPECT_EQ(controller->pageId(), page->id());
    settle();
}

TEST_F(PageCommands, DeletingPagesClearsOnlyTheirSelectionAndKeepsTheFirstFailure)
{
    openWith("delete", {{"a.md", "a"}, {"b.md", "b"}, {"sub/c.md", "c"}});
    const QString a = idAt("a.md"), b = idAt("b.md"), c = idAt("sub/c.md");
    controller->revealPage(a);
    ASSERT_TRUE(kit::waitFor(controller->deletePage(b)));
    EXPECT_EQ(controller->pageId(), a);
    ASSERT_TRUE(kit::waitFor(controller->deletePage(a)));
    EXPECT_FALSE(controller->pageId());
    EXPECT_EQ(controller->trashItems().size(), 2);
    // Ids the library no longer knows, here a deleted page and an invented one, are not failures.
    EXPECT_TRUE(kit::waitFor(controller->deletePages({a, "no-such-page"})));
    settle();

    // The first page's file is gone behind the library's back (so its move fails), the later one succeeds:
    // the failure stays the last error.
    writeFile(root() + "/d.md", "d");
    // The file was written from outside, so its id can be looked up only after the library has
    // noticed it.
    ASSERT_TRUE(waitUntil([&] { return library().pageByPath("d.md").has_value(); }));
    const QString d = idAt("d.md");
    // There must be no wait between this and deletePages: the index still has to list c.md, or its
    // id would be passed over like the unknown ones above and nothing would fail.
    QFile::remove(root() + "/sub/c.md");
    const bool result = kit::waitFor(controller->deletePages({c, d}));
    EXPECT_FALSE(result);
    EXPECT_TRUE(errorText().startsWith("FileSystemException")) << errorText().toStdString();
    EXPECT_FALSE(QFile::exists(root() + "/d.md"));
    settle();
}

TEST_F(PageCommands, MovingAPageRewritesTheLinksToItAndKeepsAByteOrderMark)
{
    openWith("links", {{"src/target.md", "# target\n"},
                       {"linker.md", "see [[src/target]]\n"},
                       {"bom.md", "\xEF\xBB\xBFsee [[src/target.md]]\n"},
                       {"alone.md", "no links\n"},
                       {"dest/keep.md", "x"}});
    const QString target = idAt("src/target.md");

    // The open editor's pending edits are saved before the file moves.
    QStringList flushed;
    // Records where the file is at the moment of the flush: "before" means it has not left src
    // yet.
    controller->setFlushEditor([&] { flushed.append(QFile::exists(root() + "/src/target.md") ? "before" : "after"); });
    ASSERT_TRUE(kit::waitFor(controller->movePage(target, "dest"))) << errorText().toStdString();
    EXPECT_EQ(flushed, QStringList{"before"});
    // linker.md and bom.md each hold one link to the page, which gives 2 and 2.
    EXPECT_EQ(controller->linkReport(), std::make_pair(2, 2));
    EXPECT_EQ(readFile(file("linker.md")), "see [[dest/target]]\n");
    // The link keeps its .md ending, as the one in linker.md stays without. In the literal, the
    // escape \xBF ends because "s" is no hex digit; a text starting with a to f would be read as
    // part of it.
    EXPECT_EQ(readFile(file("bom.md")), "\xEF\xBB\xBFsee [[dest/target.md]]\n");
    settle();

    // Nothing links to the renamed page: no report.
    ASSERT_TRUE(kit::waitFor(controller->renamePage(idAt("alone.md"), "solo")));
    // The new name is given without an ending, and the page keeps its .md.
    EXPECT_EQ(library().pageById(idAt("solo.md"))->path(), "solo.md");
    // The report of the earlier move is gone too, not left at 2 and 2.
    EXPECT_FALSE(controller->linkReport());
    settle();

    // A batch whose first page cannot move: the later page still moves and the failure stays the last error.
    const QString solo = idAt("solo.md");
    const QString linker = idAt("linker.md");
    // Removed just before the batch, so the index still knows the page and its move fails on the
    // missing file.
    QFile::remove(root() + "/solo.md");
    EXPECT_FALSE(kit::waitFor(controller->movePages({solo, linker}, "dest")));
    EXPECT_TRUE(controller->error());
    EXPECT_TRUE(QFile::exists(root() + "/dest/linker.md"));
    settle();
}

TEST_F(PageCommands, ConvertingAndMetadataTagsReachTheIndex)
{
    openWith("convert", {{"note.txt", "plain\n"}, {"other.txt", "x\n"}});
    const QString id = idAt("note.txt");
    // Tags are tidied first: "#Work " loses its # and the space, the second Work is then a
    // duplicate, and the empty one is dropped, leaving Work and home.
    ASSERT_TRUE(kit::waitFor(controller->setMetaTags(id, {"#Work ", "Work", "", "home"})));
    EXPECT_EQ(library().pageById(id)->tags(), (QStringList{"Work", "home"}));
    EXPECT_EQ(controller->tagCounts().value("home"), 1);

    ASSERT_TRUE(kit::waitFor(controller->convertToMarkdown(id)));
    const PageMeta converted = *library().pageById(id);
    EXPECT_EQ(converted.path(), "note.md");
    // Converting moves the tags into the front matter at the top of note.md, so tags() is empty
    // afterwards.
    EXPECT_TRUE(converted.tags().isEmpty());
    EXPECT_TRUE(readFile(file("note.md")).startsWith("---\ntags:")) << readFile(file("note.md")).toStdString();

    ASSERT_TRUE(kit::waitFor(controller->convertToMarkdown(idAt("other.txt"))));
    // A page without tags gets no front matter; its text stays as it was.
    EXPECT_EQ(readFile(file("other.md")), "x\n");
    settle();
}

TEST_F(FolderCommands, RenamingAFolderCarriesSelectionExpansionColoursAndLinks)
{
    openWith("folders", {{"w/sub/p.md", "p"}, {"links.md", "[[w/sub/p]]\n"}});
    // Selecting w/sub also expands its parent w, which is why v is expanded after the rename.
    controller->selectFolder("w/sub");
    controller->setFolderColor("w", QStringLiteral("red"));
    controller->setFolderColor("w/sub", QStringLiteral("blue"));
    // The root, whose path is empty, takes no colour: the map below holds only the two renamed
    // folders.
    controller->setFolderColor("", QStringLiteral("blue"));
    ASSERT_TRUE(kit::waitFor(controller->renameFolder("w", "v"))) << errorText().toStdString();
    EXPECT_EQ(controller->folder(), "v/sub");
    EXPECT_EQ(controller->expanded(), QSet<QString>{"v"});
    EXPECT_EQ(controller->folderColors(), (FolderColors{{"v", "red"}, {"v/sub", "blue"}}));
    // A fresh store reads the colours back, which shows that they were written and not only
    // changed in memory.
    EXPECT_EQ(FolderColorStore(library().store()).read(), controller->folderColors());
    EXPECT_EQ(readFile(file("links.md")), "[[v/sub/p]]\n");
    EXPECT_EQ(controller->linkReport(), std::make_pair(1, 1));
    settle();

    // Deleting the folder that holds the selected one selects its parent and drops colours and expansion.
    const std::optional<QString> inner = kit::waitFor(controller->createFolder("v/sub", "inner"));
    ASSERT_EQ(inner, "v/sub/inner");
    EXPECT_EQ(controller->folder(), "v/sub/inner");
    ASSERT_TRUE(kit::waitFor(controller->deleteFolder("v/sub")));
    // The selection was v/sub/inner, but it goes to the parent of the deleted folder, since its
    // own parent is gone as well.
    EXPECT_EQ(controller->folder(), "v");
    EXPECT_EQ(controller->folderColors(), (FolderColors{{"v", "red"}}));
    EXPECT_EQ(controller->expanded(), QSet<QString>{"v"});
    EXPECT_FALSE(controller->folders().contains("v/sub"));
    settle();
}

TEST_F(FolderCommands, AFolderColourThatCannotBeWrittenIsReported)
{
    const QString dir = folder("newer");
    // With formatVersion 2 the library still opens, but writes to it are refused. The file must
    // exist before openLibrary.
    writeFile(dir + "/.velumo/library.json",
              R"({"formatVersion": 2, "libraryId": "018f2a4e-1c2b-7a3d-8e4f-0123456789ab", "name": "n", "createdAt": "2024-01-01T00:00:00.000Z"})"
              "\n");
    writeFile(dir + "/f/p.md", "x");
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir))) << errorText().toStdString();
    settle();
    takeNotifications();
    controller->setFolderColor("f", QStringLiteral("red"));
    // The message says that the library is read-only.
    EXPECT_EQ(errorText(), "LibraryException: 库是只读的");
    // The colour is not kept in memory either, so the view does not show something that was never
    // stored.
    EXPECT_TRUE(controller->folderColors().isEmpty());
    EXPECT_EQ(takeNotifications(), 1);
    EXPECT_FALSE(kit::waitFor(controller->setMetaTags(idAt("f/p.md"), {"a"})));
}

TEST_F(TrashCommands, RestoringSelectsWhatCameBack)
{
    openWith("trash", {{"f/p.md", "old"}, {"g/q.md", "q"}});
    ASSERT_TRUE(kit::waitFor(controller->deletePage(idAt("f/p.md"))));
    // A new file takes the old name while the page is in the trash, so the restored page has to
    // become "p 2.md" and this one is left alone.
    writeFile(root() + "/f/p.md", "taken");
    settle();
    ASSERT_EQ(controller->trashItems().size(), 1);
    ASSERT_TRUE(kit::waitFor(controller->restoreFromTrash(controller->trashItems()[0])));
    EXPECT_EQ(readFile(file("f/p 2.md")), "old");
    EXPECT_EQ(controller->folder(), "f");
    EXPECT_EQ(controller->pageId(), idAt("f/p 2.md"));
    EXPECT_EQ(controller->revealSerial(), 1);
    settle();

    ASSERT_TRUE(kit::waitFor(controller->deleteFolder("g")));
    // The first item has been restored, so index 0 is now the deleted folder g. Selecting it lets
    // the check below see that restoring clears the trash selection.
    controller->selectTrashItem(controller->trashItems()[0].id());
    ASSERT_TRUE(kit::waitFor(controller->restoreFromTrash(controller->trashItems()[0])));
    EXPECT_EQ(controller->folder(), "g");
    EXPECT_FALSE(controller->trashItemId());
    // Both items have been restored by now; emptying a trash that holds nothing still succeeds.
    ASSERT_TRUE(kit::waitFor(controller->emptyTrash()));
    settle();
}

} // namespace
