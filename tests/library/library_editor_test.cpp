/*
 * Runs the editor on a real library in a temporary folder and checks its effect in three places:
 * the files, the library's records and the events delivered. A test writes its starting files
 * first and then calls open(), which reads them into the library and connects the editor. Events
 * arrive only when the event loop runs, so takeEvents() is called once to drop earlier ones and
 * again to collect those of the operation under test. Asynchronous operations are waited for
 * before anything is checked.
 */
#include "library/library_editor.h"

#include "kit/async/wait_for.h"
#include "kit/fs/fs_error.h"
#include "platform/system_trash.h"
#include "support/fs_faults.h"
#include "support/library_views.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// Records what it is handed and fails with "trash_failed" on call number `failAt` (1-based; 0: never).
class FakeSystemTrash : public SystemTrash {
public:
    FakeSystemTrash() : SystemTrash(nullptr) {}
    // The path is noted before the failure is decided, so a failing call is counted too, and a
    // failAt of 0 can never match because the list already holds one entry. Nothing is moved on
    // disk. The exception reaches the caller when the task is awaited.
    QCoro::Task<std::optional<QString>> moveToTrash(const QString& path) const override
    {
        calls.append(path);
        if (calls.size() == failAt)
            throw TrashException(QStringLiteral("trash_failed"));
        co_return std::nullopt;
    }
    // Mutable because moveToTrash is const in the base class and still has to record its calls.
    mutable QStringList calls;
    int failAt = 0;
};

// The editor is built over library and systemTrash, so it is declared after both and destroyed
// before them.
struct EditorFixture : ::testing::Test {
    QTemporaryDir dir;
    QString root;
    std::optional<Library> library;
    FakeSystemTrash systemTrash;
    std::unique_ptr<LibraryEditor> editor;
    QList<LibraryEvent> events;

    EditorFixture() { root = dir.path(); }

    // Has to follow the writing of the test's files, and goes before any use of library or editor.
    // An existing library is kept as it is, which lets a test prepare library.json by hand
    // beforehand.
    void open()
    {
        if (!LibraryStore::isLibrary(root))
            LibraryStore::create(root, QStringLiteral("库"));
        library.emplace(Library::open(root));
        // From here on the root is spelled as the store spells it, which may differ from the
        // temporary folder's own path.
        root = library->store().root();
        // The views of where the pages lie are built, so that every operation keeps them up to date.
        library->pagesByFolder();
        for (const auto& [path, entry] : library->files())
            library->pageByPath(path);
        editor = std::make_unique<LibraryEditor>(*library, systemTrash);
        // Connected without a receiver, so the lambda runs directly when the signal is emitted;
        // any delay in delivery comes from the editor. Connecting after the library is open also
        // means that opening it adds nothing to the list.
        QObject::connect(editor.get(), &LibraryEditor::event, [this](const LibraryEvent& e) { events.append(e); });
    }

    // The events delivered since the last call.
    QList<LibraryEvent> takeEvents()
    {
        // Lets the pending deliveries run first, then hands the list over and leaves an empty one
        // behind.
        QCoreApplication::processEvents();
        return std::exchange(events, {});
    }

    // Throws if there is no page at the path, so a wrong setup ends the test at once instead of
    // passing on an empty id.
    QString idAt(const QString& path) const { return library->pageByPath(path).value().id(); }
    // The editor takes the records it writes and deletes into the library without reading the metadata folder
    // again: the library's records are then those the folder holds (each as its file's bytes, by id).
    void expectLibraryAsOnDisk() const
    {
        // Maps keyed by id make the comparison independent of the order in which either side lists
        // its pages.
        QMap<QString, QByteArray> memory, disk;
        for (const auto& [id, meta] : library->metas())
            memory.insert(id, LibraryStore::encode(meta.toJson()));
        MetaErrors errors;
        for (const PageMeta& meta : library->store().readAllPageMetas(errors))
            disk.insert(meta.id(), LibraryStore::encode(meta.toJson()));
        EXPECT_EQ(memory, disk);
        EXPECT_TRUE(errors.isEmpty());
        // The snapshot and the views of where the pages lie are those built afresh.
        expectFilesAsScanned(*library);
        expectPageViewsAsBuiltAfresh(*library);
    }
    QString error(const std::function<void()>& action) { return failureOf(action); }
    // Every file below the root, .velumo left out, sorted.
    QStringList files() const
    {
        // Lists files only, so an empty folder does not show. Hidden files are included, so a
        // temporary file left beside a page would be noticed.
        QStringList found;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(root).relativeFilePath(it.next());
            if (!path.startsWith(".velumo/"))
                found.append(path);
        }
        found.sort();
        return found;
    }
};

} // namespace

TEST(SanitizeName, Cases)
{
    // Blanks at the ends are trimmed, Unicode ones included; separators and control characters
    // each become a hyphen, and so does each leading dot, while trailing dots stay. A name with
    // nothing left falls back to the default title.
    const std::pair<QString, QString> cases[] = {
        {" a/b:c \t", "a-b-c"}, {"..hidden", "--hidden"}, {"a?.md", "a-.md"}, {"   ", "未命名"},
        {"Plan.", "Plan."},     {"x\x01y\x7f", "x-y-"},   {"\u3000标题\u0085", "标题"}, {"a.b..", "a.b.."},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(sanitizeName(name), expected) << name.toStdString();
}

TEST_F(EditorFixture, CreatePageTakesAUniqueNameAndEmitsOneEvent)
{
    // Both take a name from the new page: Note.txt blocks "Note" in spite of its other extension,
    // and the folder "note 2" blocks "Note 2" in spite of its case. The first free name is
    // therefore "Note 3".
    writeFile(root + "/Notes/Note.txt", "");
    QDir().mkpath(root + "/Notes/note 2");
    open();
    takeEvents();
    const PageMeta meta = editor->createPage(QStringLiteral("Notes"), QStringLiteral(" Note "), QStringLiteral("正文"));
    EXPECT_EQ(meta.path(), "Notes/Note 3.md");
    EXPECT_EQ(readFile(root + "/Notes/Note 3.md"), "正文");
    EXPECT_TRUE(events.isEmpty()) << "events are delivered after the operation returned";
    const auto delivered = takeEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].paths, QStringList({"Notes/Note 3.md"}));
    ASSERT_EQ(delivered[0].plan.created.size(), 1);
    EXPECT_EQ(delivered[0].plan.created[0].id(), meta.id());
    EXPECT_TRUE(QFileInfo::exists(library->store().pageFile(meta.id())));
}

TEST_F(EditorFixture, CreatePageOnAFullDiskLeavesNothing)
{
    open();
    takeEvents();
    QString failure;
    {
        // The page's 112 KiB are far above the 16 KiB limit, so the write fails partway through
        // and not at the start. The limit ends with this block, before the checks.
        FileSizeLimit limit(16 * 1024);
        failure = error([&] { editor->createPage(QString(), QStringLiteral("Big"), QString(112 * 1024, 'x')); });
    }
    EXPECT_TRUE(failure.startsWith("FileSystemException: Cannot")) << failure.toStdString();
    EXPECT_EQ(files(), QStringList());
    // A metadata record or a snapshot entry left over from the failed page would show up here as a
    // change.
    EXPECT_FALSE(library->refresh().hasChanges());
    EXPECT_TRUE(takeEvents().isEmpty());
}

TEST_F(EditorFixture, CreateFolderNumbersOnlyForTheWholeName)
{
    // A folder has no extension, so only an entry with exactly its name is in the way: the file
    // "Ideas" is, "Ideas.md" is not.
    writeFile(root + "/Ideas", "");
    writeFile(root + "/Sub/Ideas.md", "");
    open();
    EXPECT_EQ(editor->createFolder({}, QStringLiteral("Ideas")), "Ideas 2");
    EXPECT_EQ(editor->createFolder(QStringLiteral("Sub"), QStringLiteral("Ideas")), "Sub/Ideas");
    EXPECT_TRUE(QFileInfo(root + "/Sub/Ideas").isDir());
    // An empty folder holds no page, so creating one delivers no event.
    EXPECT_TRUE(takeEvents().isEmpty());
}

TEST_F(EditorFixture, WritePageUpdatesHashAndRefusesReadOnlyAndOrphans)
{
    writeFile(root + "/Plan.md", "old");
    writeFile(root + "/Gone.md", "gone");
    open();
    const QString id = idAt("Plan.md");
    takeEvents();
    EXPECT_EQ(editor->writePage(id, "new"), hashBytes("new"));
    EXPECT_EQ(readFile(root + "/Plan.md"), "new");
    auto delivered = takeEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].paths, QStringList({"Plan.md"}));
    EXPECT_EQ(library->pageById(id)->contentHash(), hashBytes("new"));
    EXPECT_EQ(library->files().value("Plan.md")->hash, hashBytes("new"));
    EXPECT_EQ(library->files().value("Plan.md")->size, 3);
    expectLibraryAsOnDisk();
    // Writing the same bytes again still delivers an event, but one that names no changed path.
    editor->writePage(id, "new");
    delivered = takeEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_TRUE(delivered[0].paths.isEmpty());

    library->store().writePageMeta(library->pageById(id)->copyWith({}));
    const PageMeta readOnly(id, "Plan.md", PageFormat::markdown(), true, {}, hashBytes("new"),
                            library->pageById(id)->createdAt(), library->pageById(id)->modifiedAt());
    // The record is written past the editor, straight to the store. The library keeps its old
    // record in memory until reloadMetas, so without that call the page would still be writable.
    library->store().writePageMeta(readOnly);
    library->reloadMetas();
    EXPECT_EQ(error([&] { editor->writePage(id, "x"); }), "EditException: 页是只读的：Plan.md");
    EXPECT_EQ(readFile(root + "/Plan.md"), "new");
    EXPECT_EQ(error([&] { editor->convertPage(id); }), "EditException: 页是只读的：Plan.md");

    // The id is taken while the page still has its file; after the refresh the record is an
    // orphan.
    const QString goneId = idAt("Gone.md");
    QFile::remove(root + "/Gone.md");
    library->refresh();
    EXPECT_EQ(error([&] { editor->writePage(goneId, "x"); }), "EditException: 页不存在：" + goneId);
    // The refused write must not bring the file back.
    EXPECT_FALSE(QFileInfo::exists(root + "/Gone.md"));
}

TEST_F(EditorFixture, RenameMoveAndConvertKeepTheId)
{
    writeFile(root + "/Plan.md", "plan");
    writeFile(root + "/data.json", "{}");
    writeFile(root + "/data.md", "d");
    writeFile(root + "/Target/Plan.txt", "");
    open();
    const QString plan = idAt("Plan.md");
    takeEvents();

    // Keeping the name is not a conflict with the page itself: it is not numbered to "Plan 2", and
    // nothing is delivered.
    EXPECT_EQ(editor->renamePage(plan, QStringLiteral("Plan")).path(), "Plan.md");
    EXPECT_TRUE(takeEvents().isEmpty());

    // Names are compared without case, yet a change of case alone must go through, as the only
    // file in the way is the page's own.
    const PageMeta renamed = editor->renamePage(plan, QStringLiteral("plan"));
    EXPECT_EQ(renamed.path(), "plan.md");
    EXPECT_EQ(renamed.id(), plan);
    auto delivered = takeEvents();
    ASSERT_EQ(delivered.size(), 1);
    // The new path comes first, then the old one.
    EXPECT_EQ(delivered[0].paths, QStringList({"plan.md", "Plan.md"}));
    EXPECT_TRUE(delivered[0].plan.created.isEmpty());

    const PageMeta moved = editor->movePage(plan, QStringLiteral("Target"));
    // Plan.txt already holds the name in the target folder, whatever its extension and case, so
    // the moved page is numbered.
    EXPECT_EQ(moved.path(), "Target/plan 2.md");
    EXPECT_EQ(moved.id(), plan);
    EXPECT_EQ(takeEvents().size(), 1);
    // A move into the folder the page is already in changes nothing and does not number it again.
    EXPECT_EQ(editor->movePage(plan, QStringLiteral("Target")).path(), "Target/plan 2.md");
    EXPECT_TRUE(takeEvents().isEmpty());

    const QString data = idAt("data.json");
    const PageMeta converted = editor->convertPage(data);
    // data.md is taken, so the converted page becomes "data 2.md". Its content is carried over as
    // it is; only the extension and the recorded format change.
    EXPECT_EQ(converted.path(), "data 2.md");
    EXPECT_EQ(converted.format(), PageFormat::markdown());
    EXPECT_EQ(converted.id(), data);
    EXPECT_EQ(readFile(root + "/data 2.md"), "{}");
    expectLibraryAsOnDisk();
}

TEST_F(EditorFixture, FailedRenameWritesTheOldMetadataBack)
{
    writeFile(root + "/Plan.md", "plan");
    writeFile(root + "/Dir/a.md", "a");
    open();
    const QString plan = idAt("Plan.md");
    const QString a = idAt("Dir/a.md");
    // The exact bytes are kept, so that the checks below also catch a record that was put back
    // with a changed field.
    const QByteArray planMeta = readFile(library->store().pageFile(plan));
    const QByteArray aMeta = readFile(library->store().pageFile(a));
    takeEvents();
    // A name longer than the file system allows makes the rename itself fail.
    const QString tooLong(300, QLatin1Char('n'));
    // 300 characters exceed the 255 that common file systems allow. The failure is a
    // FileSystemException and not an EditException, so the name got past the editor's own checks
    // and the move itself failed.
    EXPECT_TRUE(error([&] { editor->renamePage(plan, tooLong); }).startsWith("FileSystemException"));
    EXPECT_TRUE(error([&] { editor->renameFolder(QStringLiteral("Dir"), tooLong); }).startsWith("FileSystemException"));
    EXPECT_EQ(readFile(library->store().pageFile(plan)), planMeta);
    EXPECT_EQ(readFile(library->store().pageFile(a)), aMeta);
    EXPECT_EQ(files(), QStringList({"Dir/a.md", "Plan.md"}));
    EXPECT_TRUE(takeEvents().isEmpty());
}

TEST_F(EditorFixture, EveryMoveWorksWithoutRenameNoReplace)
{
    writeFile(root + "/Plan.md", "plan");
    writeFile(root + "/data.json", "{}");
    writeFile(root + "/Dir/a.md", "a");
    writeFile(root + "/Target/Plan.md", "taken");
    open();
    const QString plan = idAt("Plan.md");
    const QString data = idAt("data.json");
    const QString a = idAt("Dir/a.md");
    // Stays in force to the end of the test, so every operation below has to do without the rename
    // that refuses to replace a target.
    WithoutRenameNoReplace without;
    EXPECT_EQ(editor->renamePage(plan, QStringLiteral("Renamed")).path(), "Renamed.md");
    EXPECT_EQ(editor->movePage(plan, QStringLiteral("Target")).path(), "Target/Renamed.md");
    EXPECT_EQ(editor->convertPage(data).path(), "data.md");
    EXPECT_EQ(editor->renameFolder(QStringLiteral("Dir"), QStringLiteral("Folder")), "Folder");
    // A folder rename refuses a taken name, whereas a page move picks a numbered one.
    EXPECT_EQ(error([&] { editor->renameFolder(QStringLiteral("Folder"), QStringLiteral("Target")); }),
              "EditException: 已存在同名文件或文件夹：Target");
    kit::waitFor(editor->deletePage(a));
    // The page was deleted after its folder had been renamed, so it returns to Folder and not to
    // Dir.
    EXPECT_EQ(kit::waitFor(editor->restore(editor->recycleBin().items().first())), "Folder/a.md");
    EXPECT_EQ(library->pageById(plan)->path(), "Target/Renamed.md");
    EXPECT_EQ(library->pageById(a)->path(), "Folder/a.md");
    EXPECT_EQ(files(), QStringList({"Folder/a.md", "Target/Plan.md", "Target/Renamed.md", "data.md"}));
}

TEST_F(EditorFixture, FolderChecksInTheirOrder)
{
    writeFile(root + "/a/b/x.md", "x");
    writeFile(root + "/b", "file");
    writeFile(root + "/c/d/y.md", "y");
    QDir().mkpath(root + "/Other");
    // The folder exists, so its refusal below is due to its name and not to its absence.
    QDir().mkpath(root + "/.hidden");
    // Lies next to the temporary folder, not in it, so it is not cleaned up with it and the test
    // removes it itself.
    QDir().mkpath(dir.path() + "-outside");
    QFile::link(dir.path() + "-outside", root + "/link");
    open();
    // The messages show which check answers first. The root holds a plain file called b, so moving
    // a/b there is a name conflict, while creating a page in b reports that no such folder exists.
    // A link to an existing folder is refused as a path, not as missing.
    const struct {
        std::function<void()> action;
        QString expected;
    } cases[] = {
        {[&] { editor->moveFolder(QStringLiteral("a"), QStringLiteral("a/b")); },
         "EditException: 不能把文件夹移到它自己里面：a → a/b"},
        {[&] { editor->moveFolder(QStringLiteral("a/b"), QStringLiteral("")); }, "EditException: 已存在同名文件或文件夹：b"},
        {[&] { editor->renameFolder(QStringLiteral("a"), QStringLiteral("Other")); },
         "EditException: 已存在同名文件或文件夹：Other"},
        {[&] { QCoro::Task<> t = editor->deleteFolder(QString()); kit::waitFor(std::move(t)); },
         "EditException: 不能删除库根目录"},
        {[&] { editor->moveFolder(QString(), QStringLiteral("Other")); }, "EditException: 不能移动库根目录"},
        {[&] { editor->createPage(QStringLiteral("../x"), QStringLiteral("t"), {}); }, "EditException: 文件夹路径不合法：../x"},
        {[&] { editor->createPage(QStringLiteral(".hidden"), QStringLiteral("t"), {}); },
         "EditException: 文件夹路径不合法：.hidden"},
        {[&] { editor->createPage(QStringLiteral("link"), QStringLiteral("t"), {}); }, "EditException: 文件夹路径不合法：link"},
        {[&] { editor->createFolder(QStringLiteral("link"), QStringLiteral("t")); }, "EditException: 文件夹路径不合法：link"},
        {[&] { editor->createPage(QStringLiteral("nope"), QStringLiteral("t"), {}); }, "EditException: 文件夹不存在：nope"},
        {[&] { editor->createPage(QStringLiteral("b"), QStringLiteral("t"), {}); }, "EditException: 文件夹不存在：b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error(c.action), c.expected);
    // Nothing was written through the link.
    EXPECT_TRUE(QDir(dir.path() + "-outside").isEmpty());
    QDir(dir.path() + "-outside").removeRecursively();

    // Moving a folder to the parent it already has returns its path unchanged; an empty target
    // means the root.
    EXPECT_EQ(editor->moveFolder(QStringLiteral("a/b"), QStringLiteral("a")), "a/b");
    EXPECT_EQ(editor->moveFolder(QStringLiteral("a"), QString()), "a");
    EXPECT_TRUE(takeEvents().isEmpty());
}

TEST_F(EditorFixture, MoveAndRenameFolderCarryThePages)
{
    writeFile(root + "/a/b/x.md", "x");
    QDir().mkpath(root + "/Other");
    open();
    const QString x = idAt("a/b/x.md");
    takeEvents();
    EXPECT_EQ(editor->moveFolder(QStringLiteral("a/b"), QStringLiteral("Other")), "Other/b");
    EXPECT_EQ(library->pageById(x)->path(), "Other/b/x.md");
    auto delivered = takeEvents();
    ASSERT_EQ(delivered.size(), 1);
    // One event covers the whole folder and lists the pages' new paths before the old ones, not
    // the folder itself.
    EXPECT_EQ(delivered[0].paths, QStringList({"Other/b/x.md", "a/b/x.md"}));
    EXPECT_TRUE(delivered[0].plan.created.isEmpty());

    expectLibraryAsOnDisk();

    // A change of case alone is allowed for folders too, and the pages below take the new
    // spelling.
    EXPECT_EQ(editor->renameFolder(QStringLiteral("Other"), QStringLiteral("other")), "other");
    EXPECT_EQ(library->pageById(x)->path(), "other/b/x.md");
    EXPECT_EQ(takeEvents().size(), 1);
    EXPECT_EQ(files(), QStringList({"other/b/x.md"}));
    expectLibraryAsOnDisk();
}

TEST_F(EditorFixture, DeleteRestoreAndEmptyTheTrash)
{
    writeFile(root + "/Notes/Plan.md", "plan");
    writeFile(root + "/Notes/img.png", "png");
    writeFile(root + "/Top.md", "top");
    open();
    const QString plan = idAt("Notes/Plan.md");
    const QString top = idAt("Top.md");
    takeEvents();

    kit::waitFor(editor->deletePage(top));
    // Deleting removes the record from disk as well as from memory, so the trash entry is what
    // carries the page's id from now on.
    EXPECT_FALSE(QFileInfo::exists(library->store().pageFile(top)));
    EXPECT_FALSE(library->pageById(top));
    auto delivered = takeEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].paths, QStringList({"Top.md"}));

    kit::waitFor(editor->deleteFolder(QStringLiteral("Notes")));
    // One event for the folder, although it held a page and an attachment.
    EXPECT_EQ(takeEvents().size(), 1);
    EXPECT_TRUE(files().isEmpty());
    expectLibraryAsOnDisk();
    QList<TrashItem> items = editor->recycleBin().items();
    ASSERT_EQ(items.size(), 2);
    // Entries are listed newest first: Notes was deleted last and is items[0], so Top.md is
    // items[1].
    EXPECT_EQ(items[1].path(), "Top.md");

    // Something new took the page's place: the restored page is numbered and keeps its id.
    writeFile(root + "/Top.md", "other");
    // The library has to know the new Top.md as a page of its own before the old one comes back
    // beside it.
    library->refresh();
    EXPECT_EQ(kit::waitFor(editor->restore(items[1])), "Top 2.md");
    EXPECT_EQ(library->pageById(top)->path(), "Top 2.md");
    EXPECT_EQ(takeEvents().size(), 1);

    // The folder's entry: the folder is recreated with its attachment and its page under its old id.
    const TrashItem folder = editor->recycleBin().items().first();
    EXPECT_EQ(kit::waitFor(editor->restore(folder)), "Notes");
    EXPECT_EQ(library->pageById(plan)->path(), "Notes/Plan.md");
    expectLibraryAsOnDisk();
    EXPECT_EQ(readFile(root + "/Notes/img.png"), "png");
    EXPECT_TRUE(editor->recycleBin().items().isEmpty());
    // The item is a copy taken before the restore; its entry is gone, so a second restore is
    // refused.
    EXPECT_EQ(error([&] { kit::waitFor(editor->restore(folder)); }), "EditException: 回收站里已没有：Notes");

    // A page of a deleted folder: the folder is recreated, and a live id is not written back.
    kit::waitFor(editor->deletePage(plan));
    // Notes holds only the picture by now, as its page went into an entry of its own just before.
    kit::waitFor(editor->deleteFolder(QStringLiteral("Notes")));
    items = editor->recycleBin().items();
    ASSERT_EQ(items.size(), 2);
    takeEvents();
    // Only the page's entry is restored. The entry for Notes stays in the bin and counts in the
    // emptying below.
    EXPECT_EQ(kit::waitFor(editor->restore(items[1])), "Notes/Plan.md");
    EXPECT_EQ(library->pageById(plan)->path(), "Notes/Plan.md");
    EXPECT_EQ(takeEvents().size(), 1);

    // Emptying: the newest entry goes first; a failing call stops there and keeps the rest.
    writeFile(root + "/A.md", "a");
    writeFile(root + "/B.md", "b");
    library->refresh();
    kit::waitFor(editor->deletePage(idAt("A.md")));
    kit::waitFor(editor->deletePage(idAt("B.md")));
    takeEvents();
    // The bin holds B.md, A.md and Notes, in that order. B.md is handed over, A.md fails, and
    // Notes is never reached: two calls made, two entries left.
    systemTrash.failAt = 2;
    EXPECT_EQ(error([&] { kit::waitFor(editor->emptyRecycleBin()); }), "无法移到系统回收站：trash_failed");
    ASSERT_EQ(systemTrash.calls.size(), 2);
    EXPECT_EQ(editor->recycleBin().items().size(), 2);
    systemTrash.failAt = 0;
    kit::waitFor(editor->emptyRecycleBin());
    EXPECT_TRUE(editor->recycleBin().items().isEmpty());
    EXPECT_TRUE(takeEvents().isEmpty());
    // Emptying a bin that is already empty is not an error.
    kit::waitFor(editor->emptyRecycleBin());
}

TEST_F(EditorFixture, RestoreChecksThePathsItWrites)
{
    writeFile(root + "/Notes/Plan.md", "plan");
    writeFile(root + "/Else.md", "else");
    open();
    const PageMeta plan = library->pageByPath(QStringLiteral("Notes/Plan.md")).value();
    const PageMeta other = library->pageByPath(QStringLiteral("Else.md")).value();
    // A second trash object over the same root, used to build an entry with a record that does not
    // belong to the trashed page.
    LibraryTrash trash(root);
    // An entry whose metadata names a page outside the trashed item: that record is not rewritten.
    const TrashItem item = trash.add(QStringLiteral("Notes/Plan.md"), false,
                                     {plan, other.copyWith({.path = QStringLiteral("Else.md")})});
    // With this record gone the id is no longer live, so the restore has to write it back from the
    // entry.
    library->store().deletePageMeta(plan.id());
    const QByteArray otherMeta = readFile(library->store().pageFile(other.id()));
    // Without its file the other page is an orphan, but its record is still on disk, and its bytes
    // must come through the restore unchanged.
    QFile::remove(root + "/Else.md");
    library->refresh();
    EXPECT_EQ(kit::waitFor(editor->restore(item)), "Notes/Plan.md");
    EXPECT_EQ(readFile(library->store().pageFile(other.id())), otherMeta);
    EXPECT_EQ(library->pageById(plan.id())->path(), "Notes/Plan.md");

    // An item made by hand that points into the library's own metadata folder. The answer concerns
    // the path and not a missing entry, so the path is checked before the bin is searched.
    const TrashItem bad(QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-000000000001"), item.dir(),
                        QStringLiteral(".velumo/x.md"), false, Timestamp(), {});
    EXPECT_EQ(error([&] { kit::waitFor(editor->restore(bad)); }), "EditException: 路径不合法：.velumo/x.md");
}

TEST_F(EditorFixture, ReadOnlyLibraryRefusesEveryOperation)
{
    writeFile(root + "/Plan.md", "plan");
    LibraryStore::create(root, QStringLiteral("库"));
    // A formatVersion of 2 is what makes the library open read-only. The replacement has to match
    // the file's text exactly, space included; otherwise the file stays as it was and the library
    // is writable. open() then finds this library and does not create another.
    const QByteArray json = readFile(root + "/.velumo/library.json").replace("\"formatVersion\": 1", "\"formatVersion\": 2");
    writeFile(root + "/.velumo/library.json", json);
    open();
    const QString id = library->pageByPath(QStringLiteral("Plan.md")).value().id();
    // The refusal has to come before the other checks: the folder "nope" does not exist, and
    // emptying an empty bin would otherwise succeed, yet both must give the read-only message.
    const std::function<void()> actions[] = {
        [&] { editor->createPage({}, QStringLiteral("x"), {}); },
        [&] { editor->createFolder({}, QStringLiteral("x")); },
        [&] { editor->writePage(id, "x"); },
        [&] { editor->renamePage(id, QStringLiteral("x")); },
        [&] { kit::waitFor(editor->deletePage(id)); },
        [&] { editor->renameFolder(QStringLiteral("nope"), QStringLiteral("x")); },
        [&] { kit::waitFor(editor->emptyRecycleBin()); },
    };
    for (const auto& action : actions)
        EXPECT_EQ(error(action), "EditException: 库是只读的");
    EXPECT_EQ(files(), QStringList({"Plan.md"}));
}
