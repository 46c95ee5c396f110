#include "workspace/workspace_controller.h"

#include "controller_fixture.h"
#include "kit/async/completer.h"
#include "l10n/l.h"
#include "library/index/search_index.h"
#include "library/library_store.h"
#include "workspace/describe_failure.h"

#include <sys/stat.h>

using namespace velumo;
using namespace velumo::test;

namespace {

using ControllerLifecycle = ControllerFixture;
using ControllerNavigation = ControllerFixture;
using FolderScan = ControllerFixture;

TEST_F(ControllerLifecycle, StartsEmptyWithSettingsAndFontsOfTheDataFolder)
{
    EXPECT_EQ(controller->settings().path(), QDir(appData.path()).filePath("settings.json"));
    EXPECT_EQ(controller->fonts().root(), QDir(appData.path()).filePath("fonts"));
    EXPECT_EQ(controller->session(), nullptr);
    EXPECT_FALSE(controller->busy());
    EXPECT_FALSE(controller->error());
    EXPECT_EQ(controller->mode(), ViewMode::edit);
    EXPECT_FALSE(controller->indexing());
}

TEST_F(ControllerLifecycle, OpeningAPlainFolderMakesItALibraryNamedAfterItAndResetsTheSelection)
{
    const QString dir = folder("Notes");
    writeFile(dir + "/a/b/c/deep.md", "# deep\n");
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir))) << errorText().toStdString();
    // The wrapper's start and end, and the first change event when the synchronisation ended meanwhile.
    EXPECT_GE(takeNotifications(), 2);
    EXPECT_EQ(WorkspaceController::libraryDisplayName(dir), "Notes");
    EXPECT_GE(controller->revision(), 1);
    EXPECT_EQ(controller->folders(), (QStringList{"a", "a/b", "a/b/c"}));
    EXPECT_EQ(controller->recentLibraries(), QStringList{dir});
    // The empty event after the first synchronisation.
    EXPECT_TRUE(waitUntil([&] { return controller->revision() == 2; }));
    EXPECT_FALSE(controller->indexing());

    controller->selectFolder("a/b");
    EXPECT_EQ(controller->expanded(), (QSet<QString>{"a"}));
    takeNotifications();
    kit::waitFor(controller->closeLibrary());
    EXPECT_EQ(takeNotifications(), 1);
    EXPECT_EQ(controller->session(), nullptr);

    // Opening again restores the stored expansion and selects the root.
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
    EXPECT_EQ(controller->folder(), QString());
    EXPECT_EQ(controller->expanded(), (QSet<QString>{"a"}));
    settle();
}

TEST_F(ControllerLifecycle, OpensAndClosesRunOneAfterTheOther)
{
    const QString first = folder("first");
    const QString second = folder("second");
    // Both opens start before either has finished: the second waits for the first and closes it.
    QCoro::Task<bool> opening = controller->openLibrary(first);
    QCoro::Task<bool> openingSecond = controller->openLibrary(second);
    EXPECT_TRUE(kit::waitFor(std::move(opening)));
    EXPECT_TRUE(kit::waitFor(std::move(openingSecond)));
    EXPECT_EQ(root(), second);
    settle();

    // The first library's session was closed, so it opens again (its lock was released).
    QCoro::Task<> closing = controller->closeLibrary();
    QCoro::Task<bool> reopening = controller->openLibrary(first);
    kit::waitFor(std::move(closing));
    EXPECT_TRUE(kit::waitFor(std::move(reopening))) << errorText().toStdString();
    EXPECT_EQ(root(), first);
    settle();
}

TEST_F(ControllerLifecycle, WaitsForTheFirstSynchronisationAtMostTheGivenTime)
{
    kit::Completer<bool> gate;
    LibrarySession::Options options;
    options.sync = [gate](SearchIndex& index, Library& library) -> QCoro::Task<void> {
        co_await gate;
        auto syncing = index.sync(library);
        co_await std::move(syncing);
    };
    controller->setSessionOptions(options);
    controller->setFirstSyncWait(std::chrono::milliseconds(30));

    ASSERT_TRUE(kit::waitFor(controller->openLibrary(folder("slow"))));
    EXPECT_TRUE(controller->indexing());
    EXPECT_EQ(controller->revision(), 1);
    kit::Completer<bool>(gate).complete(true);
    settle();
    EXPECT_FALSE(controller->indexing());
    EXPECT_EQ(controller->revision(), 2);
}

TEST_F(ControllerLifecycle, FailuresOfOpeningAndCreatingAreStoredNotThrown)
{
    const QString parent = folder("parent");
    writeFile(parent + "/taken", "x");
    EXPECT_FALSE(kit::waitFor(controller->createLibrary(parent, "taken")));
    EXPECT_EQ(errorText(), "FolderExistsException: " + parent + "/taken");
    EXPECT_FALSE(controller->busy());

    // createLibrary names the library after the sanitised folder name.
    ASSERT_TRUE(kit::waitFor(controller->createLibrary(parent, " a/b ")));
    EXPECT_EQ(root(), parent + "/a-b");
    EXPECT_EQ(WorkspaceController::libraryDisplayName(root()), "a-b");
    settle();

    // A library whose library.json is broken fails to open and leaves none open.
    const QString broken = folder("broken");
    writeFile(broken + "/.velumo/library.json", "{");
    EXPECT_FALSE(kit::waitFor(controller->openLibrary(broken)));
    EXPECT_EQ(controller->session(), nullptr);
    EXPECT_TRUE(controller->error());
}

TEST_F(ControllerLifecycle, OpenLastForgetsALibraryThatIsGone)
{
    const QString dir = folder("gone");
    openWith("gone");
    kit::waitFor(controller->closeLibrary());
    QDir(dir + "/.velumo").removeRecursively();
    makeController();
    kit::waitFor(controller->openLast());
    EXPECT_EQ(controller->session(), nullptr);
    EXPECT_TRUE(controller->settings().recentLibraries().isEmpty());
}

// A library whose folder goes away while it is open is closed, and the last error says which library went
// from where: deleted (the watcher sees it) or out of reach behind a renamed parent folder (the next
// operation finds it).
TEST_F(ControllerLifecycle, ALibraryWhoseFolderGoesAwayIsClosedAndNamed)
{
    for (const bool deleted : {true, false}) {
        const QString name = deleted ? QStringLiteral("Deleted") : QStringLiteral("Hidden");
        const QString parent = folder(name + QStringLiteral("Parent"));
        openWith(name + QStringLiteral("Parent/") + name, {{QStringLiteral("a.md"), "a"}});
        const QString was = root();
        if (deleted) {
            ASSERT_TRUE(QDir(was).removeRecursively());
        } else {
            ASSERT_TRUE(QDir().rename(parent, parent + QStringLiteral("2")));
            EXPECT_FALSE(kit::waitFor(controller->createFolder(QString(), QStringLiteral("x"))));
        }
        ASSERT_TRUE(waitUntil([&] { return !controller->session(); })) << name.toStdString();
        EXPECT_EQ(describeFailure(controller->error(), L::forLanguage(QStringLiteral("en"))),
                  QStringLiteral("The library “%1” is no longer at %2: its folder was moved, renamed or deleted.")
                      .arg(name, was));
        EXPECT_EQ(describeFailure(controller->error(), L::forLanguage(QStringLiteral("zh"))),
                  QStringLiteral("库“%1”已不在 %2：文件夹已被移动、改名或删除。").arg(name, was));
    }
}

// A library whose pages folder is a link to a folder elsewhere: nothing is written through the link, neither by
// the openings nor by the changes made meanwhile; each opening says so once, and the pages are there from their
// files every time.
TEST_F(ControllerLifecycle, ALinkedPagesFolderIsNeverWrittenThroughAndEachOpeningSaysSo)
{
    const QString outside = folder(QStringLiteral("Elsewhere"));
    const QString linked = folder(QStringLiteral("Linked"));
    writeFile(linked + QStringLiteral("/a.md"), "# A\n");
    writeFile(linked + QStringLiteral("/b.txt"), "b\n");
    LibraryStore::create(linked, QStringLiteral("Linked"));
    const QString pages = linked + QStringLiteral("/.velumo/pages");
    ASSERT_TRUE(QDir(pages).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, pages));
    const auto written = [&] { return QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); };
    for (int opening = 1; opening <= 3; ++opening) {
        ASSERT_TRUE(kit::waitFor(controller->openLibrary(linked)));
        settle();
        QStringList paths;
        for (const PageMeta& page : library().pages())
            paths << page.path();
        paths.sort();
        EXPECT_EQ(paths, QStringList({opening == 1 ? QStringLiteral("a.md") : QStringLiteral("b.txt"),
                                      opening == 1 ? QStringLiteral("b.txt") : QStringLiteral("c.md")}));
        EXPECT_EQ(describeFailure(controller->error(), L::forLanguage(QStringLiteral("en"))),
                  QStringLiteral("The folder of page records is a link or a file: %1. Nothing is written there; the library "
                                 "works from its page files, and page ids, creation times and tags set here last only "
                                 "while it is open.").arg(pages));
        EXPECT_EQ(describeFailure(controller->error(), L::forLanguage(QStringLiteral("zh"))),
                  QStringLiteral("页记录文件夹是链接或文件：%1。不会往那里写入任何内容；库依据页文件工作，页的 id、创建时间和在这里设置的标签只在库"
                                 "打开期间有效。").arg(pages));
        if (opening == 1) {
            // Changes go on, in memory and in the page files, and the notice is not repeated.
            EXPECT_TRUE(kit::waitFor(controller->renamePage(idAt(QStringLiteral("a.md")), QStringLiteral("c"))));
            EXPECT_TRUE(kit::waitFor(controller->setMetaTags(idAt(QStringLiteral("b.txt")), {QStringLiteral("x")})));
            settle();
            EXPECT_TRUE(library().pageByPath(QStringLiteral("c.md")));
            EXPECT_FALSE(controller->error()) << errorText().toStdString();
        }
        EXPECT_EQ(written(), QStringList()) << opening;
        kit::waitFor(controller->closeLibrary());
    }
}

// A settings file that cannot be written gives the last error; nothing is thrown into the event loop.
TEST_F(ControllerLifecycle, AFailedSettingsWriteBecomesTheLastError)
{
    ::chmod(QFile::encodeName(appData.path()).constData(), 0555);
    {
        Unprivileged unprivileged;
        controller->toggleLock();
    }
    ::chmod(QFile::encodeName(appData.path()).constData(), 0755);
    EXPECT_TRUE(errorText().startsWith("FileSystemException")) << errorText().toStdString();
    EXPECT_EQ(takeNotifications(), 1);
}

TEST_F(ControllerLifecycle, AFailedWriteOfTheRecentListKeepsTheOpenedLibraryClean)
{
    openWith(QStringLiteral("First"), {{QStringLiteral("a.md"), "#old"}});
    kit::waitFor(controller->selectTag(QStringLiteral("old")));
    controller->selectTrash();
    // A folder in the way of settings.json makes every settings write fail.
    QFile::remove(appData.path() + QStringLiteral("/settings.json"));
    ASSERT_TRUE(QDir().mkpath(appData.path() + QStringLiteral("/settings.json/x")));

    const QString second = folder(QStringLiteral("Second"));
    writeFile(QDir(second).filePath(QStringLiteral("b.md")), "b");
    EXPECT_TRUE(kit::waitFor(controller->openLibrary(second)));
    settle();
    ASSERT_TRUE(controller->session());
    EXPECT_EQ(root(), second);
    EXPECT_TRUE(errorText().startsWith("FileSystemException")) << errorText().toStdString();
    EXPECT_FALSE(controller->tag());
    EXPECT_FALSE(controller->trashSelected());
    EXPECT_FALSE(controller->tagCounts().contains(QStringLiteral("old")));
}

TEST_F(ControllerNavigation, SearchesDropResultsOfAnOutdatedText)
{
    openWith("search", {{"alpha.md", "alpha words\n"}, {"beta.md", "beta words\n"}});
    takeNotifications();

    kit::waitFor(controller->setQuery("alpha"));
    ASSERT_EQ(controller->hits().size(), 1);
    EXPECT_EQ(controller->hits()[0].path, "alpha.md");
    EXPECT_EQ(takeNotifications(), 1);

    // What each notification shows: the search text and the hits' paths.
    QList<std::pair<QString, QStringList>> shown;
    QObject::connect(controller.get(), &WorkspaceController::changed, controller.get(), [&] {
        QStringList paths;
        for (const SearchHit& hit : controller->hits())
            paths.append(hit.path);
        shown.append({controller->query(), paths});
    });
    // Whether a search may answer before the next text is set depends on the index thread; whenever it
    // answers after the text changed, its hits are dropped without a notification.
    const auto neverShowsOutdatedHits = [&](const QString& query, const QStringList& current) {
        for (const auto& [text, paths] : shown) {
            if (text == query) {
                EXPECT_EQ(paths, current) << "outdated hits shown for " << query.toStdString();
            }
        }
    };

    QCoro::Task<> older = controller->setQuery("alpha");
    QCoro::Task<> newer = controller->setQuery("beta");
    kit::waitFor(std::move(older));
    kit::waitFor(std::move(newer));
    ASSERT_EQ(controller->hits().size(), 1);
    EXPECT_EQ(controller->hits()[0].path, "beta.md");
    neverShowsOutdatedHits("beta", {"beta.md"});
    EXPECT_EQ(takeNotifications(), shown.size());
    EXPECT_EQ(shown.last(), std::make_pair(QString("beta"), QStringList{"beta.md"}));

    // Blanks only: no search, no hits, the text kept as typed.
    shown.clear();
    QCoro::Task<> dropped = controller->setQuery("words");
    kit::waitFor(controller->setQuery("  "));
    kit::waitFor(std::move(dropped));
    EXPECT_EQ(controller->query(), "  ");
    EXPECT_TRUE(controller->hits().isEmpty());
    neverShowsOutdatedHits("  ", {});
    EXPECT_EQ(takeNotifications(), shown.size());
    EXPECT_EQ(shown.last(), std::make_pair(QString("  "), QStringList{}));
}

TEST_F(ControllerNavigation, SelectionsOfFolderTagViewAndTrash)
{
    openWith("select", {{"x/y/p.md", "#work\n"}, {"q.md", "#home\n"}});
    ASSERT_TRUE(waitUntil([&] { return controller->tagCounts().value("work") == 1; }));

    kit::waitFor(controller->selectTag("work"));
    EXPECT_EQ(controller->tag(), "work");
    EXPECT_EQ(controller->tagPageIds(), QSet<QString>{idAt("x/y/p.md")});

    takeNotifications();
    controller->selectFolder("x/y");
    EXPECT_EQ(takeNotifications(), 1);
    EXPECT_FALSE(controller->tag());
    EXPECT_EQ(controller->expanded(), QSet<QString>{"x"});
    EXPECT_EQ(controller->settings().expandedFolders(root()), QStringList{"x"});

    const SmartView view = SmartView::create("home", ViewQuery{.tagsAll = {"home"}});
    ASSERT_TRUE(kit::waitFor(controller->saveView(view)));
    EXPECT_EQ(controller->viewId(), view.id());
    EXPECT_EQ(controller->viewPageIds(), QStringList{idAt("q.md")});
    EXPECT_EQ(controller->viewCounts().value(view.id()), 1);
    EXPECT_EQ(controller->folder(), "x/y");

    // A view deleted outside the application is deselected at the next view refresh.
    QFile::remove(QDir(LibraryStore::metaDir(root())).filePath("views/" + view.id() + ".json"));
    kit::waitFor(controller->selectView(view.id()));
    EXPECT_FALSE(controller->viewId());

    controller->selectTrash();
    EXPECT_TRUE(controller->trashSelected());
    takeNotifications();
    controller->selectTrashItem("nothing");
    controller->selectTrashItem("nothing");
    EXPECT_EQ(takeNotifications(), 1);
}

TEST_F(ControllerNavigation, RevealKeepsAJumpForTheEditorOfItsPage)
{
    openWith("reveal", {{"f/page.md", "text\n"}});
    const QString id = idAt("f/page.md");
    const PageJump jump{id, 0, 1, 2, "ex", 0};

    takeNotifications();
    controller->revealPage("missing-id", jump);
    EXPECT_EQ(takeNotifications(), 0);

    controller->revealPage(id, jump);
    EXPECT_EQ(controller->folder(), "f");
    EXPECT_EQ(controller->pageId(), id);
    EXPECT_EQ(controller->revealSerial(), 1);
    EXPECT_EQ(takeNotifications(), 2); // selectFolder, then the reveal
    EXPECT_FALSE(controller->takeJump("other"));
    EXPECT_EQ(controller->takeJump(id), jump);
    EXPECT_FALSE(controller->takeJump(id));

    // With a search shown only the page is selected.
    controller->selectFolder("");
    kit::waitFor(controller->setQuery("text"));
    controller->revealPage(id, jump);
    controller->revealPage(id);
    EXPECT_EQ(controller->folder(), "");
    EXPECT_FALSE(controller->takeJump(id));
}

TEST_F(FolderScan, ListsFoldersWithPagesOrNothingAndSkipsHiddenOnes)
{
    openWith("scan", {{"a/b/c/deep.md", "x"},
                      {"images/p.png", "png"},
                      {"images/sub/q.png", "png"},
                      {"mixed/p.png", "png"},
                      {"mixed/note.txt", "text"},
                      {".hidden/h.md", "x"},
                      {"z/.secret/s.md", "x"}});
    QDir().mkpath(root() + "/empty");
    QFile::link(root() + "/a", root() + "/link");
    kit::waitFor(controller->closeLibrary());
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(QDir(libraries.path()).filePath("scan"))));
    EXPECT_EQ(controller->folders(), (QStringList{"a", "a/b", "a/b/c", "empty", "mixed", "z"}));
    EXPECT_TRUE(controller->knownDirs().contains("images/sub"));
    EXPECT_FALSE(controller->knownDirs().contains(".hidden"));
    settle();
}

// Opening takes the folder list from the library's own scan; a walk afterwards (here the one after an
// import) lists the same, and folders made after the open appear only through such a walk or the next open.
TEST_F(FolderScan, TheListAtOpeningIsTheListOfAWalk)
{
    openWith("same", {{"a/p.md", "x"}, {"pics/p.png", "png"}, {"pics/in/q.png", "png"}, {"docs/x.docx", "doc"},
                      {".hidden/h.md", "x"}});
    QDir().mkpath(root() + "/empty/inner");
    kit::waitFor(controller->closeLibrary());
    const QString dir = QDir(libraries.path()).filePath("same");
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
    ASSERT_TRUE(controller->session()->library().openFolders());
    const QStringList opened = controller->folders();
    const QSet<QString> known = controller->knownDirs();
    EXPECT_EQ(opened, (QStringList{"a", "empty", "empty/inner"}));
    kit::waitFor(controller->afterImport(""));
    EXPECT_EQ(controller->folders(), opened);
    EXPECT_EQ(controller->knownDirs(), known);

    QDir().mkpath(root() + "/made");
    kit::waitFor(controller->afterImport(""));
    EXPECT_EQ(controller->folders(), (QStringList{"a", "empty", "empty/inner", "made"}));
    QDir().mkpath(root() + "/later");
    kit::waitFor(controller->closeLibrary());
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
    EXPECT_EQ(controller->folders(), (QStringList{"a", "empty", "empty/inner", "later", "made"}));
    settle();
}

// A folder that cannot be read is skipped alone; the folders after it are still listed.
TEST_F(FolderScan, AnUnreadableFolderSkipsOnlyItsOwnSubtree)
{
    openWith("locked", {{"a/p.md", "x"}, {"b/secret/p.md", "x"}, {"c/p.md", "x"}});
    ::chmod(QFile::encodeName(libraries.path()).constData(), 0755);
    ::chmod(QFile::encodeName(root() + "/b").constData(), 0);
    QDir().mkpath(root() + "/d");
    {
        // The folders are listed by a worker.
        Unprivileged unprivileged(Unprivileged::everyThread);
        kit::waitFor(controller->afterImport("a"));
    }
    ::chmod(QFile::encodeName(root() + "/b").constData(), 0755);
    EXPECT_EQ(controller->folders(), (QStringList{"a", "b", "c", "d"}));
    settle();
}

TEST_F(FolderScan, ChangeEventsRescanOnlyWhenTheFolderListMayHaveChanged)
{
    openWith("events", {{"gone/p.md", "x"}, {"keep.md", "x"}});
    controller->selectFolder("gone");

    // A folder made behind the controller's back shows only after an event that may change the list.
    QDir().mkpath(root() + "/later");
    controller->session()->editor().writePage(idAt("keep.md"), "changed");
    settle();
    EXPECT_FALSE(controller->folders().contains("later"));

    // The selected folder removed outside the application: the next event selects the root.
    QDir(root() + "/gone").removeRecursively();
    EXPECT_TRUE(waitUntil([&] { return controller->folder().isEmpty(); }));
    EXPECT_TRUE(controller->folders().contains("later"));
}

} // namespace
