/*
 * Exercises opening a library, refreshing it and applying partial rescans, on real folders with a
 * clock the tests move by hand. The usual path is to write page files, open the library so that
 * records are created, change the files or records, then refresh or apply a rescan and check the
 * returned plan, the records in memory and the metadata files. Later tests check that the quicker
 * ways, partial rescans and work prepared in a worker, end in the same state as a whole
 * reconciliation. Tests that take away permissions do so in short scopes and restore them before
 * checking the results.
 */
#include "library/library.h"

#include "support/library_views.h"
#include "support/test_files.h"

#include "domain/ids.h"
#include "kit/async/wait_for.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// A library folder with a hand-set clock.
struct Fixture {
    // The order of the members matters: root is computed from dir, and clock copies the pointer in
    // now, so each has to be declared after what it uses.
    QTemporaryDir dir;
    QString root = canonicalPath(dir);
    // Held through a shared pointer so that a library opened earlier, and copies of the clock, see
    // the new time when a test assigns to *now.
    std::shared_ptr<Timestamp> now = std::make_shared<Timestamp>(Timestamp::fromMillis(1714558272000));
    Clock clock = [now = now] { return *now; };

    // Creates the library on disk and drops the returned store; the tests open the folder again,
    // as a later start would.
    Fixture() { LibraryStore::create(root, QStringLiteral("lib")); }
    QString pages() const { return root + "/.velumo/pages"; }
    // Includes hidden files, so leftovers with a leading dot would be counted as well.
    QStringList metaFiles() const { return QDir(pages()).entryList(QDir::Files | QDir::Hidden); }
};

int count(const Library::LivePages& pages)
{
    int n = 0;
    for (auto it = pages.begin(); it != pages.end(); ++it)
        ++n;
    return n;
}

// The outcome of openLibraryInBackground: waitFor needs a default-constructible result and does not come
// back from a coroutine that throws, so failures are caught inside.
struct Opened {
    std::optional<Library> library;
    QString failure;
};

// Takes root and clock by value, because a coroutine keeps copies of such parameters in its frame,
// while references to a caller's temporaries could dangle after the first suspension.
QCoro::Task<Opened> openInBackground(QString root, Clock clock = {})
{
    Opened opened;
    try {
        // Named locals live in the coroutine's frame and so outlast the awaited opening, whatever
        // it keeps references to.
        const OrphanTimes noOrphans;
        const Snapshot noSnapshot;
        opened.library = co_await openLibraryInBackground(root, noOrphans, noSnapshot, clock);
    } catch (const std::exception& error) {
        opened.failure = kit::describeException(error);
    }
    co_return opened;
}

} // namespace

TEST(Library, OpenCreatesMetadataAndKeepsItAcrossOpenings)
{
    Fixture f;
    writeFile(f.root + "/a.md", "# A");
    writeFile(f.root + "/sub/b.md", "# B");
    writeFile(f.root + "/pic.png", "png");
    // A time with microseconds, to show below that they are not rounded away.
    setModified(f.root + "/a.md", 1700000000123456);

    Library first = Library::open(f.root, {}, {}, f.clock);
    EXPECT_EQ(count(first.pages()), 2);
    // Two metadata files for three files in the folder: the picture is not a page and gets no
    // record.
    EXPECT_EQ(f.metaFiles().size(), 2);
    const PageMeta a = *first.pageByPath("a.md");
    // A new record takes its creation time from the file's modification time, not from the clock,
    // which stands at a different moment.
    EXPECT_EQ(a.createdAt(), Timestamp::fromMicros(1700000000123456));
    EXPECT_EQ(readFile(first.store().pageFile(a.id())), LibraryStore::encode(a.toJson()));
    EXPECT_EQ(first.pageById(a.id()), a);
    EXPECT_FALSE(first.pageByPath("pic.png"));
    EXPECT_FALSE(first.pageByPath("none.md"));

    // Hands on the orphans and the snapshot of the first opening, as they would be kept between
    // runs. Equal records and ids show that the second opening reuses the metadata instead of
    // making new pages.
    const Library second = Library::open(f.root, first.orphans(), first.files(), f.clock);
    EXPECT_EQ(second.pageByPath("a.md"), a);
    QStringList firstIds = first.metas().keys(), secondIds = second.metas().keys();
    firstIds.sort(); // the second opening reads the metadata folder in the file system's order
    secondIds.sort();
    EXPECT_EQ(secondIds, firstIds);
}

// Each record holds the path and hash texts of its file's entry, whether its metadata file was decoded with the
// previous snapshot at hand or before it came (here: a previous snapshot without those files).
TEST(Library, RecordsShareTheTextsOfTheirFilesEntries)
{
    Fixture f;
    for (const char* name : {"a.md", "sub/b.md", "c.md"})
        writeFile(f.root + "/" + QString::fromUtf8(name), QByteArray(name));
    const Library first = Library::open(f.root, {}, {}, f.clock);
    Snapshot partial = first.files();
    partial.remove("c.md");
    // Three kinds of previous snapshot: complete, lacking c.md, and empty. The resulting records
    // must be the same for each.
    for (const Snapshot& previous : {first.files(), partial, Snapshot()}) {
        const Library library = Library::open(f.root, OpeningInputs(previous, {}), f.clock);
        ASSERT_EQ(library.metas().size(), 3);
        for (const auto& [id, meta] : library.metas()) {
            const FileEntry* file = library.files().find(meta.path());
            ASSERT_TRUE(file);
            EXPECT_EQ(meta, *first.pageById(id));
            // Compares addresses, not characters: QString shares its buffer between copies, so
            // equal pointers prove that the text is held once. Rebuilding an equal string
            // somewhere on the way would fail here.
            EXPECT_EQ(meta.path().constData(), file->path.constData()) << meta.path().toStdString();
            EXPECT_EQ(meta.contentHash().constData(), file->hash.constData()) << meta.path().toStdString();
        }
    }
}

// An opening whose index never gives its snapshot (the program ends before its event loop delivers it) ends
// when the program ends, instead of keeping the thread pool, which the ending program waits for, busy for ever.
TEST(Library, AnOpeningStillWaitingForItsIndexEndsWithTheProgram)
{
    Fixture f;
    writeFile(f.root + "/a.md", "# A");
    // Default-constructed inputs have not received their snapshot yet, so the opening has to wait
    // for them.
    const OpeningInputs neverGiven;
    // Runs on its own thread because it blocks. It borrows f and neverGiven by reference, so it
    // has to end before they go out of scope.
    auto opening = std::async(std::launch::async, [&] { return Library::open(f.root, neverGiven, f.clock); });
    // Still running after 50 milliseconds: the opening is waiting and has neither finished without
    // the snapshot nor failed.
    EXPECT_EQ(opening.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Wakes the waiting opening, which then throws. Without this call get() below would block for
    // ever.
    OpeningInputs::abandonAll();
    EXPECT_THROW(opening.get(), OpeningAbandoned);
}

// Walks through the life of a record: a renamed file keeps its page, a deleted file turns the
// record into an orphan, and the orphan's metadata is removed once the keeping time has passed.
TEST(Library, FollowsMovesAndRemovesOrphansAfterSevenDays)
{
    Fixture f;
    writeFile(f.root + "/a.md", "# A");
    writeFile(f.root + "/b.md", "# B");
    Library library = Library::open(f.root, {}, {}, f.clock);
    const PageMeta a = *library.pageByPath("a.md");
    const PageMeta b = *library.pageByPath("b.md");

    // The content stays the same, so the file can be matched to its old record under the new name.
    // The changed extension also has to change the page's format from Markdown to text.
    ASSERT_TRUE(QFile::rename(f.root + "/a.md", f.root + "/moved.txt"));
    QFile::remove(f.root + "/b.md");
    ReconcilePlan plan = library.refresh();
    EXPECT_EQ(plan.moved.value(a.id()), std::make_pair(QString("a.md"), QString("moved.txt")));
    EXPECT_EQ(library.pageByPath("moved.txt")->id(), a.id());
    EXPECT_EQ(library.pageById(a.id())->format(), PageFormat::text());
    EXPECT_FALSE(library.pageById(b.id()));
    EXPECT_FALSE(library.pageByPath("b.md"));
    // The orphan no longer counts as a page, but its record and metadata file stay, so that the
    // page can still come back.
    EXPECT_EQ(library.orphans().keys(), QStringList{b.id()});
    EXPECT_EQ(count(library.pages()), 1);
    EXPECT_TRUE(f.metaFiles().contains(b.id() + ".json"));

    *f.now = Timestamp::fromMicros(f.now->micros() + kOrphanKeepMicros - 1);
    // One microsecond before the keeping time ends, nothing is removed yet. The count runs from
    // the first refresh, since the clock has stood still until here.
    EXPECT_TRUE(library.refresh().removed.isEmpty());
    *f.now = Timestamp::fromMicros(f.now->micros() + 1);
    // Now exactly kOrphanKeepMicros have passed, which is enough: the limit itself already counts
    // as expired.
    EXPECT_EQ(library.refresh().removed, QStringList{b.id()});
    EXPECT_FALSE(f.metaFiles().contains(b.id() + ".json"));
    EXPECT_FALSE(library.metas().contains(b.id()));
}

// A library of a newer format can still be browsed: a.md gets a page in memory, but no metadata
// folder or file is created for it.
TEST(Library, NewerFormatWritesNothing)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/.velumo/library.json",
              R"({"formatVersion": 2, "libraryId": "018f2a4e-1c2b-7a3d-8e4f-0123456789ab", "name": "n", "createdAt": "2024-01-01"})");
    writeFile(dir.path() + "/a.md", "a");
    const Library library = Library::open(dir.path());
    EXPECT_EQ(count(library.pages()), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/.velumo/pages"));
}

// A folder that cannot be listed says nothing about its files. If the root cannot be listed,
// opening fails; if a subfolder cannot, its pages stay as they were and do not become orphans.
TEST(Library, UnlistableFoldersNeverLookDeleted)
{
    // The temporary folder is private to its owner when created, so it is first opened to other
    // users; otherwise they could not even enter it and the later failures would have the wrong
    // cause.
    Fixture f;
    ::chmod(QFile::encodeName(f.root).constData(), 0755);
    writeFile(f.root + "/locked/a.md", "a");
    Library library = Library::open(f.root, {}, {}, f.clock);
    // Kept for the failing opening below, so that it knows of locked/a.md and could wrongly take
    // it for deleted.
    const Snapshot files = library.files();

    ::chmod(QFile::encodeName(f.root + "/locked").constData(), 0);
    ::chmod(QFile::encodeName(f.root).constData(), 0311); // enterable, not listable
    QString rootFailure;
    ReconcilePlan plan;
    {
        // Permission bits do not hold back a process running as root, so the opening has to happen
        // inside this scope. The failure text is stored and checked once the scope has ended.
        Unprivileged nobody;
        rootFailure = failureOf([&] { Library::open(f.root, {}, files, f.clock); });
    }
    ::chmod(QFile::encodeName(f.root).constData(), 0755);
    {
        // The root can be listed again at this point and only the subfolder is still locked, so
        // the refresh gets through and has to decide about locked/a.md.
        Unprivileged nobody;
        plan = library.refresh();
    }
    ::chmod(QFile::encodeName(f.root + "/locked").constData(), 0755);
    // Either text is accepted, since the failure can come from opening the folder or from listing
    // it.
    EXPECT_TRUE(rootFailure.startsWith("FileSystemException: Cannot list folder")
                || rootFailure.startsWith("FileSystemException: Cannot open folder"))
        << rootFailure.toStdString();
    EXPECT_FALSE(plan.hasChanges());
    EXPECT_TRUE(plan.orphans.isEmpty());
    EXPECT_TRUE(library.pageByPath("locked/a.md"));
}

// A page file that exists but cannot be read is neither deleted nor changed as far as its record
// goes; the new content is picked up once it can be read again.
TEST(Library, UnreadablePageFileKeepsItsPage)
{
    Fixture f;
    ::chmod(QFile::encodeName(f.root).constData(), 0755);
    writeFile(f.root + "/a.md", "a");
    Library library = Library::open(f.root, {}, {}, f.clock);
    const PageMeta a = *library.pageByPath("a.md");

    // Different content before locking, so a record that wrongly took notice of the change would
    // differ from a.
    writeFile(f.root + "/a.md", "written, then locked");
    ::chmod(QFile::encodeName(f.root + "/a.md").constData(), 0);
    ReconcilePlan plan;
    {
        Unprivileged nobody(Unprivileged::everyThread);
        // Two refreshes with the whole keeping time between them: had the first one made the page
        // an orphan, the second would remove it.
        library.refresh();
        *f.now = Timestamp::fromMicros(f.now->micros() + kOrphanKeepMicros);
        plan = library.refresh();
    }
    EXPECT_FALSE(plan.hasChanges());
    EXPECT_TRUE(plan.orphans.isEmpty());
    // Compares the whole record, so the old content hash has to be kept too while the new one
    // cannot be computed.
    EXPECT_EQ(library.pageByPath("a.md"), a);

    ::chmod(QFile::encodeName(f.root + "/a.md").constData(), 0644);
    library.refresh();
    // The same id with the new hash: the page was updated, not replaced by a new one.
    EXPECT_EQ(library.pageByPath("a.md")->id(), a.id());
    EXPECT_EQ(library.pageByPath("a.md")->contentHash(), hashBytes("written, then locked"));
}

// Opened with no earlier snapshot (a fresh index, another user), a page whose file cannot be read keeps its
// record as it is on disk, however long it stays unreadable; an unreadable file without a record is no page yet.
TEST(Library, UnreadablePageFileKeepsItsRecordWithoutAnEarlierSnapshot)
{
    Fixture f;
    ::chmod(QFile::encodeName(f.root).constData(), 0755);
    writeFile(f.root + "/a.txt", "a");
    // The tag exists nowhere but in the record. If the record were dropped and made anew from the
    // file, the tag would be lost and the comparison below would fail.
    const PageMeta tagged = Library::open(f.root, {}, {}, f.clock).pageByPath("a.txt")->copyWith({.tags = QStringList{"kept"}});
    // Written through a separate store, so the next opening finds the tagged record on disk.
    LibraryStore::open(f.root).writePageMeta(tagged);
    // Added after the library above was opened, so this file has no record when it becomes
    // unreadable.
    writeFile(f.root + "/new.md", "new");
    for (const char* name : {"/a.txt", "/new.md"})
        ::chmod(QFile::encodeName(f.root + name).constData(), 0);

    std::optional<Library> library;
    ReconcilePlan later;
    {
        Unprivileged nobody(Unprivileged::everyThread);
        library = Library::open(f.root, {}, {}, f.clock);
        *f.now = Timestamp::fromMicros(f.now->micros() + kOrphanKeepMicros);
        // After the full keeping time, an orphan made by the opening would be removed here, so an
        // empty plan shows that none was made.
        later = library->refresh();
    }
    EXPECT_EQ(library->pageByPath("a.txt"), tagged);
    EXPECT_FALSE(library->pageByPath("new.md"));
    EXPECT_FALSE(later.hasChanges());
    EXPECT_TRUE(later.orphans.isEmpty());
    EXPECT_TRUE(f.metaFiles().contains(tagged.id() + ".json"));

    for (const char* name : {"/a.txt", "/new.md"})
        ::chmod(QFile::encodeName(f.root + name).constData(), 0644);
    library->refresh();
    // Reading the file at last changes nothing in the record, because the content still has the
    // recorded hash; the snapshot entry gains the hash that was missing, and new.md becomes a
    // page.
    EXPECT_EQ(library->pageByPath("a.txt"), tagged);
    EXPECT_EQ(library->files().find("a.txt")->hash, hashBytes("a"));
    EXPECT_TRUE(library->pageByPath("new.md"));
}

TEST(Library, OpensInBackground)
{
    Fixture f;
    writeFile(f.root + "/a.md", "a");
    const Library library = *QCoro::waitFor(openInBackground(f.root, f.clock)).library;
    EXPECT_TRUE(library.pageByPath("a.md"));

    // A folder without a library shows that the failure reaches the caller as text through the
    // coroutine.
    QTemporaryDir plain;
    EXPECT_EQ(QCoro::waitFor(openInBackground(plain.path())).failure,
              "LibraryException: 不是 Velumo 库（缺少 .velumo/library.json）：" + plain.path());
}

// The watcher and the editor apply a rescan of the folders they touched with its changed paths: a page file
// whose content changed gets its record's new hash as a whole reconciliation would give it, and one that could
// not be read since the library opened keeps its record as it is when it changes meanwhile.
TEST(Library, ContentChangesOfRescannedFoldersUpdateOnlyReadableFiles)
{
    Fixture f;
    ::chmod(QFile::encodeName(f.root).constData(), 0755);
    writeFile(f.root + "/sub/a.md", "a");
    writeFile(f.root + "/sub/b.md", "b");
    // Read while the file is still readable, to have the record that must survive.
    const PageMeta b = *Library::open(f.root, {}, {}, f.clock).pageByPath("sub/b.md");
    ::chmod(QFile::encodeName(f.root + "/sub/b.md").constData(), 0);
    std::optional<Library> library;
    {
        Unprivileged nobody(Unprivileged::everyThread);
        // Opened without a snapshot while b.md is locked, so its content has never been read by
        // this library.
        library = Library::open(f.root, {}, {}, f.clock);
    }
    const PageMeta a = *library->pageByPath("sub/a.md");

    writeFile(f.root + "/sub/a.md", "a, edited");
    writeFile(f.root + "/sub/b.md", "b, edited while locked");
    std::optional<ScannedParts> parts;
    {
        Unprivileged nobody(Unprivileged::everyThread);
        // Scanned while b.md is still locked; it is unlocked afterwards, so the result applied
        // below reflects the earlier state.
        parts = scanParts(f.root, library->files(), {"sub"}, {});
    }
    ::chmod(QFile::encodeName(f.root + "/sub/b.md").constData(), 0644);
    QStringList changed;
    // Merges the rescan into the previous snapshot and collects the changed paths in the same
    // step; applySnapshot then gets both.
    const Snapshot after = withParts(library->files(), *parts, &changed);
    const ReconcilePlan plan = library->applySnapshot(after, &changed);
    EXPECT_EQ(changed, QStringList({"sub/a.md"})); // an unreadable file keeps its entry
    ASSERT_EQ(plan.updated.size(), 1);
    EXPECT_EQ(plan.updated[0].id(), a.id());
    EXPECT_EQ(library->pageByPath("sub/a.md")->contentHash(), hashBytes("a, edited"));
    // Although the file is readable again by now, its record waits for a later scan, because the
    // applied one could not read it.
    EXPECT_EQ(library->pageByPath("sub/b.md"), b);
}

// After records are taken (written or deleted through the store) and files change, applying a rescan in place
// gives the records and orphans a whole reconciliation gives, whether or not it reconciles, and the snapshot and
// the views of where the pages lie, kept up to date change by change, are those built afresh.
TEST(Library, TakenRecordsAndRescansEndLikeAWholeReconciliation)
{
    using Step = std::function<void(Library&, const QString& root)>;
    // Returns a copy of the record at a path. The path needs a page, so the steps call it before
    // they delete or move that record.
    const auto record = [](const Library& library, const QString& path) { return *library.pageByPath(path); };
    const struct {
        const char* name;
        Step step;
    } cases[] = {
        {"content of a page", [](Library&, const QString& root) { writeFile(root + "/a.md", "a, edited"); }},
        {"folder deleted with its records",
         [&](Library& library, const QString& root) {
             // The ids are looked up first, since the records can no longer be found by path once
             // they are gone.
             const QStringList ids{record(library, "sub/b.md").id(), record(library, "sub/c.md").id()};
             library.store().deletePageMetas(ids);
             library.takeMetaChanges({}, ids);
             QDir(root + "/sub").removeRecursively();
         }},
        {"folder moved with its records",
         [&](Library& library, const QString& root) {
             const QList<PageMeta> moved{record(library, "sub/b.md").copyWith({.path = "new/b.md"}),
                                         record(library, "sub/c.md").copyWith({.path = "new/c.md"})};
             library.store().writePageMetas(moved);
             library.takeMetaChanges(moved);
             QDir().rename(root + "/sub", root + "/new");
             // The moved record still carries the hash of "c", so the rescan has to follow the
             // move and update the content as well.
             writeFile(root + "/new/c.md", "c, edited");
         }},
        {"records written back before their files",
         [&](Library& library, const QString& root) {
             // The record moves to a new path whose file comes afterwards with other content,
             // while sub/b.md stays in place and is left without a record.
             const QList<PageMeta> back{record(library, "sub/b.md").copyWith({.path = "back/b.md"})};
             library.store().writePageMetas(back);
             library.takeMetaChanges(back);
             writeFile(root + "/back/b.md", "b, other");
         }},
        {"a record taken for a missing file",
         [&](Library& library, const QString&) {
             // Nothing lies at gone/b.md, but the recorded content still exists at sub/b.md.
             const QList<PageMeta> missing{record(library, "sub/b.md").copyWith({.path = "gone/b.md"})};
             library.store().writePageMetas(missing);
             library.takeMetaChanges(missing);
         }},
        {"a record deleted whose file stays",
         [&](Library& library, const QString&) {
             const QStringList ids{record(library, "a.md").id()};
             library.store().deletePageMetas(ids);
             library.takeMetaChanges({}, ids);
         }},
        {"a file without a record", [](Library&, const QString& root) { writeFile(root + "/sub/new.md", "new"); }},
        {"an orphan's file comes back", [](Library&, const QString& root) { writeFile(root + "/o.md", "o"); }},
        {"records taken before their new files came",
         [&](Library& library, const QString& root) {
             // Each file's content is its own path, so the right hash can go into the record
             // before the file exists. With matching hashes, the rescan finds files and records
             // already in agreement.
             const Timestamp time = library.store().now();
             QList<PageMeta> taken;
             for (const QString path : {"new/d.md", "new/deep/e.md"})
                 taken << PageMeta(newUuidV7(time), path, PageFormat::markdown(), false, {}, hashBytes(path.toUtf8()), time, time);
             library.store().writePageMetas(taken);
             library.takeMetaChanges(taken);
             for (const PageMeta& meta : taken)
                 writeFile(root + "/" + meta.path(), meta.path().toUtf8());
         }},
    };
    for (const auto& c : cases) {
        // Every case starts from its own folder with three pages and one orphan, so the steps
        // cannot affect one another.
        Fixture f;
        writeFile(f.root + "/a.md", "a");
        writeFile(f.root + "/sub/b.md", "b");
        writeFile(f.root + "/sub/c.md", "c");
        writeFile(f.root + "/o.md", "o");
        Library library = Library::open(f.root, {}, {}, f.clock);
        // Deletes the file after its record was made and refreshes, which leaves an orphan for the
        // case in which the file comes back.
        QFile::remove(f.root + "/o.md");
        library.refresh();
        ASSERT_EQ(library.orphans().size(), 1);
        // These two calls have the views built before the step runs; the results are not needed.
        // Built later, they would be fresh anyway, and keeping them up to date would go untested.
        library.pagesByFolder();
        library.pageByPath("a.md");

        c.step(library, f.root);
        expectPageViewsAsBuiltAfresh(library);
        // Both copies start from the state after the step, and each takes a different route: one
        // gets a whole scan, the other the parts prepared in a worker.
        Library whole = library;
        Library inWorker = library;
        // One rescan, taken before any of the three libraries applies it, so the two partial
        // routes work from the same input.
        const ScannedParts parts = scanParts(f.root, library.files(), {}, {QString()});
        PreparedParts prepared = kit::waitFor(preparePartsInBackground(inWorker, parts));
        const LibraryEvent change = library.applyParts(parts);
        whole.applySnapshot(scan(f.root, whole.files()));
        // Describes a library by path, content hash and orphan mark for each record. Ids are left
        // out, and the lines are sorted, since the order of the records is not what is compared.
        const auto state = [](const Library& l) {
            QStringList lines;
            for (const auto& [id, meta] : l.metas())
                lines << meta.path() + " " + meta.contentHash() + (l.orphans().contains(id) ? " orphan" : "");
            lines.sort();
            return lines;
        };
        EXPECT_EQ(state(library), state(whole)) << c.name;
        expectFilesAsScanned(library);
        expectPageViewsAsBuiltAfresh(library);
        // A refresh that finds nothing to do shows that applying the parts left no difference for
        // a later scan to repair.
        EXPECT_FALSE(library.refresh().hasChanges()) << c.name;

        // The copy changed in a worker is there when the plan writes nothing, and is taken over as it ends like
        // the library itself; else the parts are applied to the library as they were to `library`.
        EXPECT_EQ(bool(prepared.library), !change.plan.hasChanges()) << c.name;
        // Moving hands over the prepared copy, so prepared must not be used after this line.
        const LibraryEvent changeInWorker = inWorker.applyParts(std::move(prepared));
        EXPECT_EQ(changeInWorker.paths, change.paths) << c.name;
        EXPECT_EQ(changeInWorker.plan.orphans, change.plan.orphans) << c.name;
        EXPECT_EQ(state(inWorker), state(whole)) << c.name;
        expectFilesAsScanned(inWorker);
        expectPageViewsAsBuiltAfresh(inWorker);
        EXPECT_FALSE(inWorker.refresh().hasChanges()) << c.name;
    }
}

// A copy prepared in a worker is out of date once the library has changed in the meantime. Taking
// it over would undo that change, so its parts have to be applied to the current library.
TEST(Library, PartsPreparedInAWorkerAreNotTakenOverAfterTheLibraryChanged)
{
    Fixture f;
    writeFile(f.root + "/a.md", "a");
    Library library = Library::open(f.root, {}, {}, f.clock);
    const Timestamp time = library.store().now();
    // The record with the right hash exists before the file does, so the rescan has nothing to
    // write and the worker can offer a finished copy.
    const QList<PageMeta> taken{
        PageMeta(newUuidV7(time), "new/b.md", PageFormat::markdown(), false, {}, hashBytes("b"), time, time)};
    library.store().writePageMetas(taken);
    library.takeMetaChanges(taken);
    writeFile(f.root + "/new/b.md", "b");

    // A page moved by the editor while the worker applies the rescan to its copy.
    const ScannedParts parts = scanParts(f.root, library.files(), {}, {"new"});
    auto preparing = preparePartsInBackground(library, parts);
    // Moves the record first and then the file, and applies a rescan, so the library goes on from
    // a.md to c.md while the prepared copy still starts from a.md.
    const QList<PageMeta> moved{library.pageByPath("a.md")->copyWith({.path = "c.md"})};
    library.store().writePageMetas(moved);
    library.takeMetaChanges(moved);
    QFile::rename(f.root + "/a.md", f.root + "/c.md");
    library.applyParts(scanParts(f.root, library.files(), {QString()}, {}));
    // Collected after the library has changed, which makes the result out of date whenever the
    // worker actually finished.
    PreparedParts prepared = kit::waitFor(std::move(preparing));

    // The copy has to be there, or the check below would not show that an existing one is passed
    // over.
    ASSERT_TRUE(prepared.library);
    EXPECT_EQ(prepared.change.paths, QStringList{"new/b.md"});

    // Applied to the library as it is now instead, the rescan keeps the move.
    EXPECT_EQ(library.applyParts(std::move(prepared)).paths, QStringList{"new/b.md"});
    QStringList paths;
    for (const PageMeta& page : library.pages())
        paths << page.path();
    // With the outdated copy taken over, a.md would stand here in place of c.md. The list is
    // compared unsorted, so the order in which pages are visited counts too.
    EXPECT_EQ(paths, (QStringList{"c.md", "new/b.md"}));
    expectFilesAsScanned(library);
    expectPageViewsAsBuiltAfresh(library);
    // Memory and folder agree after both rescans, so the move and the new page are complete and
    // nothing is left for a refresh.
    EXPECT_FALSE(library.refresh().hasChanges());
}
