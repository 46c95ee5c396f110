#include "library/library_watcher.h"

#include "domain/ids.h"
#include "kit/async/manual_scheduler.h"
#include "kit/fs/directory_watcher.h"
#include "library/library_editor.h"
#include "platform/system_trash.h"
#include "support/library_views.h"
#include "support/spin_until.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo {

using kit::ManualScheduler;
using namespace velumo::test;

// Hands hints to the watcher directly, on a manual clock.
class LibraryWatcherTest : public ::testing::Test {
protected:
    LibraryWatcherTest()
    {
        writeFile(root + "/a.md", "a");
        LibraryStore::create(root, QStringLiteral("库"));
        library.emplace(Library::open(root));
        root = library->store().root();
        watcher = std::make_unique<LibraryWatcher>(*library, scheduler);
        QObject::connect(watcher.get(), &LibraryWatcher::event, [this](const LibraryEvent& e) { events.append(e); });
    }

    void hint(const QString& rel) { hintAt(rel.isEmpty() ? root : root + '/' + rel); }
    void hintAt(const QString& absolutePath) { watcher->onHint(absolutePath); }

    // The flush times of hints at the given times.
    QList<qint64> flushesOf(const QList<qint64>& hintTimes)
    {
        for (const qint64 time : hintTimes) {
            scheduler.advanceTo(time);
            hint("a.md");
        }
        scheduler.advanceTo(hintTimes.last() + 10'000);
        return scheduler.fired;
    }

    // What the hint stream's failure or end runs.
    void restart() { watcher->restart(); }
    bool watching() const { return watcher->m_hints != nullptr; }
    bool hintPending() const { return !watcher->m_dirs.isEmpty(); }

    // The events of the flushes so far, once their scans have been applied.
    QList<LibraryEvent> takeEvents()
    {
        spinUntil([&] { return !watcher->m_scanning; });
        QCoreApplication::processEvents();
        return std::exchange(events, {});
    }

    QTemporaryDir dir;
    QString root = dir.path();
    std::optional<Library> library;
    ManualScheduler scheduler;
    std::unique_ptr<LibraryWatcher> watcher;
    QList<LibraryEvent> events;
};

TEST_F(LibraryWatcherTest, FlushesAfterTheLastHintOrAtOnceWhenTheFirstWaitedTooLong)
{
    EXPECT_EQ(flushesOf({0, 50, 120}), (QList<qint64>{220}));
}

TEST_F(LibraryWatcherTest, ASteadyStreamOfHintsIsFlushedAboutEveryHalfSecond)
{
    QList<qint64> times;
    for (qint64 t = 0; t <= 1200; t += 80)
        times << t;
    // The hint at 560 ms comes 500 ms or more after the first pending one; the count starts again at 640 ms.
    EXPECT_EQ(flushesOf(times), (QList<qint64>{560, 1200}));
}

TEST_F(LibraryWatcherTest, DropsHintsForTheMetadataFolderHiddenEntriesTheRootAndOutside)
{
    writeFile(root + "/.velumo/views/v.json", "{}");
    writeFile(root + "/.hidden.md", "h");
    writeFile(root + "/sub/.cache/c.md", "c");
    for (const char* rel : {".velumo/views/v.json", ".velumo", ".hidden.md", "sub/.cache/c.md", ""})
        hint(rel);
    hintAt(dir.path() + "/../elsewhere.md");
    scheduler.advanceTo(10'000);
    EXPECT_TRUE(scheduler.fired.isEmpty());
    EXPECT_TRUE(takeEvents().isEmpty());
}

TEST_F(LibraryWatcherTest, ANewFolderIsRescannedDeeplyAndItsPagesCreated)
{
    writeFile(root + "/New/y.md", "y");
    writeFile(root + "/New/deep/x.md", "x");
    writeFile(root + "/New/pic.png", "p");
    hint("New");
    scheduler.advanceTo(100);

    const QList<LibraryEvent> events = takeEvents();
    ASSERT_EQ(events.size(), 1);
    QStringList paths = events[0].paths;
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"New/deep/x.md", "New/pic.png", "New/y.md"}));
    QStringList created;
    for (const PageMeta& meta : events[0].plan.created)
        created << meta.path();
    created.sort();
    EXPECT_EQ(created, (QStringList{"New/deep/x.md", "New/y.md"}));
    EXPECT_TRUE(library->pageByPath("New/deep/x.md").has_value());
}

TEST_F(LibraryWatcherTest, ALargeFolderWhoseRecordsWereTakenEndsAsAWholeReconciliation)
{
    const Timestamp time = library->store().now();
    QList<PageMeta> taken;
    QStringList written;
    for (int i = 0; i < LibraryWatcher::filesAppliedInAWorker; ++i) {
        const QString path = QStringLiteral("Import/%1.md").arg(i);
        writeFile(root + '/' + path, path.toUtf8());
        taken << PageMeta(newUuidV7(time), path, PageFormat::markdown(), false, {}, hashBytes(path.toUtf8()), time, time);
        written << path;
    }
    library->store().writePageMetas(taken, false);
    library->takeMetaChanges(taken);
    hint("Import");
    scheduler.advanceTo(100);

    const QList<LibraryEvent> events = takeEvents();
    ASSERT_EQ(events.size(), 1);
    QStringList paths = events[0].paths;
    paths.sort();
    written.sort();
    EXPECT_EQ(paths, written);
    EXPECT_FALSE(events[0].plan.hasChanges());
    expectFilesAsScanned(*library);
    expectPageViewsAsBuiltAfresh(*library);
    EXPECT_EQ(library->pagesBelow("Import").size(), taken.size());
    EXPECT_FALSE(library->refresh().hasChanges());
}

TEST_F(LibraryWatcherTest, AChangeTheEditorAppliedAlreadyEmitsNothing)
{
    SystemTrash systemTrash(nullptr);
    LibraryEditor editor(*library, systemTrash);
    editor.writePage(library->pageByPath("a.md")->id(), "new text");
    hint("a.md");
    scheduler.advanceTo(100);
    EXPECT_EQ(scheduler.fired.size(), 1);
    EXPECT_TRUE(takeEvents().isEmpty());

    // Another program's change to the same file is reported, with the page's new hash.
    writeFile(root + "/a.md", "outside");
    hint("a.md");
    scheduler.advanceTo(1000);
    const QList<LibraryEvent> events = takeEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].paths, QStringList{"a.md"});
    ASSERT_EQ(events[0].plan.updated.size(), 1);
    EXPECT_EQ(events[0].plan.updated[0].contentHash(), hashBytes("outside"));
}

TEST_F(LibraryWatcherTest, NothingIsFlushedOrEmittedAfterDispose)
{
    writeFile(root + "/b.md", "b");
    hint("b.md");
    watcher->dispose();
    scheduler.advanceTo(1000);
    EXPECT_TRUE(scheduler.fired.isEmpty());
    EXPECT_TRUE(takeEvents().isEmpty());
}

// The opening's scan watches each folder just before it lists it (and the folders it does not enter, with what
// lies below them, as a watcher listing the tree would): what changed between the scan and the start of the
// watcher that takes those watches over is flushed like any later change.
TEST_F(LibraryWatcherTest, ChangesMadeAfterTheOpeningsScanAreFlushedByTheWatcherTakingItsWatches)
{
    writeFile(root + "/old/o.md", "o");
    writeFile(root + "/old/.hidden/h.md", "h");
    writeFile(root + "/bad\\name/sub/b.md", "b");
    kit::FolderWatches watches(root);
    library.emplace(Library::open(root, OpeningInputs({}, {}), {}, &watches));
    kit::DirectoryWatcher listing(root);
    listing.start();
    EXPECT_EQ(watches.size(), listing.watchedFolders());
    EXPECT_EQ(watches.size(), 4); // the root, old, bad\name and bad\name/sub

    writeFile(root + "/old/after.md", "x");
    writeFile(root + "/new/deep/n.md", "n");
    watcher->start(std::move(watches));
    QStringList paths;
    QDeadlineTimer deadline(30000);
    while (!(paths.contains("old/after.md") && paths.contains("new/deep/n.md")) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        scheduler.advanceTo(scheduler.now() + LibraryWatcher::maxDelayMs);
        for (const LibraryEvent& event : takeEvents())
            paths += event.paths;
    }
    EXPECT_TRUE(paths.contains("old/after.md")) << paths.join(' ').toStdString();
    EXPECT_TRUE(paths.contains("new/deep/n.md")) << paths.join(' ').toStdString();
    EXPECT_TRUE(library->pageByPath("new/deep/n.md").has_value());
}

TEST_F(LibraryWatcherTest, AFailedHintStreamRescansTheWholeLibraryAndStartsAgain)
{
    watcher->start();
    // Its hints are never read: the stream fails first, and the full rescan finds the file.
    writeFile(root + "/sub/missed.md", "m");
    restart();
    const QList<LibraryEvent> events = takeEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].paths.contains("sub/missed.md"));

    // Watching again.
    writeFile(root + "/sub/next.md", "n");
    spinUntil([&] { return hintPending(); });
    scheduler.advanceTo(scheduler.now() + 100);
    EXPECT_EQ(takeEvents().value(0).paths, QStringList{"sub/next.md"});

    // A root that is gone leaves the watcher stopped for good, and says so once.
    int gone = 0;
    QObject::connect(watcher.get(), &LibraryWatcher::rootGone, [&gone] { ++gone; });
    ASSERT_TRUE(QDir(root).removeRecursively());
    restart();
    EXPECT_FALSE(watching());
    QCoreApplication::processEvents();
    EXPECT_EQ(gone, 1);
    EXPECT_TRUE(takeEvents().isEmpty());
}

} // namespace velumo
