#include "library/session/library_session.h"

#include "kit/async/completer.h"
#include "kit/async/wait_for.h"
#include "kit/fs/fs_error.h"
#include "library/index/search_index.h"
#include "platform/system_trash.h"
#include "support/spin_until.h"
#include "support/sql_column.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace velumo;
using namespace velumo::test;

namespace {

struct SessionFixture : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path() + "/lib";
    QString appData = dir.path() + "/appdata";
    SystemTrash systemTrash{nullptr};
    // What each delivered event found: its paths and how many synchronisations had finished by then.
    struct Delivered {
        QStringList paths;
        int syncsDone;
    };
    QList<Delivered> delivered;
    int syncsDone = 0;

    SessionFixture()
    {
        writeFile(root + "/a.md", "# a");
        LibraryStore::create(root, QStringLiteral("库"));
    }

    // Opens the library; `sync` wraps the real synchronisation (counted) when given.
    std::unique_ptr<LibrarySession> open(LibrarySession::Options options = {})
    {
        if (!options.sync)
            options.sync = [](SearchIndex& index, Library& library) -> QCoro::Task<void> {
                const auto done = index.sync(library);
                co_await done;
            };
        options.sync = [this, inner = options.sync](SearchIndex& index, Library& library) -> QCoro::Task<void> {
            auto running = inner(index, library);
            co_await std::move(running);
            ++syncsDone;
        };
        auto session = kit::waitFor(LibrarySession::open(root, appData, systemTrash, std::move(options)));
        QObject::connect(session.get(), &LibrarySession::changes,
                         [this](const LibraryEvent& event) { delivered.append({event.paths, syncsDone}); });
        return session;
    }

    QString openFailure()
    {
        try {
            kit::waitFor(LibrarySession::open(root, appData, systemTrash));
        } catch (const std::exception& error) {
            return kit::describeException(error);
        }
        return QStringLiteral("(opened)");
    }

    static void close(std::unique_ptr<LibrarySession>& session) { kit::waitFor(session->close()); }
};

QCoro::Task<void> gated(kit::Completer<bool> gate, std::function<QCoro::Task<void>()> then)
{
    co_await gate;
    auto running = then();
    co_await std::move(running);
}

TEST_F(SessionFixture, TheEmptyEventComesFirstAndEveryEventAfterASyncThatBeganAfterIt)
{
    kit::Completer<bool> gate;
    LibrarySession::Options options;
    int calls = 0;
    options.sync = [&](SearchIndex& index, Library& library) -> QCoro::Task<void> {
        auto real = [&index, &library]() -> QCoro::Task<void> {
            const auto done = index.sync(library);
            co_await done;
        };
        return ++calls == 1 ? gated(gate, real) : real();
    };
    auto session = open(options);
    EXPECT_TRUE(session->indexing());

    // Two pages saved while the first synchronisation is held back.
    const PageMeta b = session->editor().createPage({}, "b", "#tagb");
    session->editor().createPage({}, "c", "c");
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.isEmpty());
    gate.complete(true);

    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 3; }));
    EXPECT_FALSE(session->indexing());
    EXPECT_EQ(delivered[0].paths, QStringList());
    EXPECT_EQ(delivered[0].syncsDone, 1);
    EXPECT_EQ(delivered[1].paths, QStringList{"b.md"});
    EXPECT_EQ(delivered[1].syncsDone, 2);
    EXPECT_EQ(delivered[2].paths, QStringList{"c.md"});
    EXPECT_EQ(delivered[2].syncsDone, 3);
    // Whoever reacts finds the index in step.
    EXPECT_EQ(kit::waitFor(session->index().pagesWithTag("tagb")), QSet<QString>{b.id()});
    close(session);
}

TEST_F(SessionFixture, AFailedSyncDropsOnlyItsOwnEvent)
{
    int calls = 0;
    LibrarySession::Options options;
    options.sync = [&](SearchIndex& index, Library& library) -> QCoro::Task<void> {
        if (++calls == 2)
            throw kit::FileSystemException(QStringLiteral("disk gone"), index.path());
        const auto done = index.sync(library);
        co_await done;
    };
    auto session = open(options);
    session->editor().createPage({}, "dropped", "x");
    session->editor().createPage({}, "kept", "y");
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered[1].paths, QStringList{"kept.md"});
    close(session);
    // The lock was released: the library opens again.
    session = open();
    close(session);
}

TEST_F(SessionFixture, WhenTheFirstSyncFailsTheSessionStaysIndexingAndSendsNoEmptyEvent)
{
    int calls = 0;
    LibrarySession::Options options;
    options.sync = [&](SearchIndex& index, Library& library) -> QCoro::Task<void> {
        if (++calls == 1)
            throw kit::FileSystemException(QStringLiteral("disk gone"), index.path());
        const auto done = index.sync(library);
        co_await done;
    };
    auto session = open(options);
    session->editor().createPage({}, "p", "p");
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1; }));
    EXPECT_EQ(delivered[0].paths, QStringList{"p.md"});
    EXPECT_TRUE(session->indexing());
    close(session);
}

TEST_F(SessionFixture, ADamagedIndexFoundByASearchIsFilledAgain)
{
    auto session = open();
    const QString indexPath = session->index().path();
    close(session);
    test::damageTable(indexPath, QStringLiteral("fts_data"));

    session = open();
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }));
    // The search meets the damage: it is answered from the new, empty index, which is then filled again.
    EXPECT_TRUE(kit::waitFor(session->index().search(QStringLiteral("a"), 10)).isEmpty());
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 3; }));
    EXPECT_EQ(delivered.last().paths, QStringList());
    EXPECT_EQ(kit::waitFor(session->index().search(QStringLiteral("a"), 10)).size(), 1);
    close(session);
}

TEST_F(SessionFixture, OpeningRemovesStaleTemporaries)
{
    writeFile(root + "/.a.md.tmp-1", "partial");
    setModified(root + "/.a.md.tmp-1", Timestamp::now().micros() - 3600LL * 1000 * 1000);
    auto session = open();
    close(session);
    EXPECT_FALSE(QFileInfo::exists(root + "/.a.md.tmp-1"));
    EXPECT_TRUE(QFileInfo::exists(root + "/a.md"));
}

TEST_F(SessionFixture, TheLockKeepsASecondOpeningOutInThisProcess)
{
    auto session = open();
    EXPECT_EQ(openFailure(), "LibraryException: 这个库已经在 Velumo 中打开");
    // The open session is untouched.
    session->editor().createPage({}, "p", "p");
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }));
    close(session);

    session = open();
    close(session);
}

TEST_F(SessionFixture, TheLockKeepsASecondProcessOut)
{
    QProcess holder;
    holder.start(QStringLiteral(VELUMO_PROBE), {"hold", root, "--appdata", appData, "--seconds", "30"});
    ASSERT_TRUE(holder.waitForReadyRead(20000)) << holder.readAllStandardError().constData();
    EXPECT_EQ(holder.readLine(), "\"open\"\n");
    EXPECT_EQ(openFailure(), "LibraryException: 这个库已经在另一个 Velumo 窗口中打开");
    holder.kill();
    holder.waitForFinished();

    auto session = open();
    // And the other way round.
    QProcess second;
    second.start(QStringLiteral(VELUMO_PROBE), {"open", root, "--appdata", appData});
    second.waitForFinished(20000);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("LibraryException: 这个库已经在另一个 Velumo 窗口中打开"));
    close(session);
}

TEST_F(SessionFixture, AFailedOpeningReleasesTheLock)
{
    const LibraryStore store = LibraryStore::open(root);
    const QString indexPath = SearchIndex::pathFor(appData, store.info().libraryId(), store.root());
    ASSERT_TRUE(QDir().mkpath(indexPath + "/in-the-way")); // the index cannot be a folder
    EXPECT_NE(openFailure(), "(opened)");
    ASSERT_TRUE(QDir(indexPath).removeRecursively());
    auto session = open();
    close(session);
}

// The index opens and loads its snapshot while the library is read. Whichever fails, the failure is the one
// the index alone or the library alone gives (the index's when both fail), a failing index leaves the library
// unwritten, and nothing stays held: the library opens afterwards.
TEST_F(SessionFixture, AFailureOfTheIndexOrOfTheLibraryWhileTheOtherOpensReleasesEverything)
{
    const LibraryStore store = LibraryStore::open(root);
    const QString indexPath = SearchIndex::pathFor(appData, store.info().libraryId(), store.root());
    const QString pages = root + "/.velumo/pages";
    const auto setMode = [](const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); };
    // The library's failure is an unreadable pages folder, seen by the unprivileged user on every thread.
    ASSERT_TRUE(QDir().mkpath(appData));
    for (const QString& folder : QStringList{dir.path(), root, root + "/.velumo"})
        setMode(folder, 0755);
    setMode(appData, 0777);

    struct Case {
        const char* name;
        bool indexFails;
        bool libraryFails;
    };
    for (const Case& c : {Case{"index", true, false}, Case{"library", false, true}, Case{"both", true, true}}) {
        SCOPED_TRACE(c.name);
        writeFile(root + "/" + c.name + ".md", "a page without metadata yet");
        const QStringList metas = QDir(pages).entryList(QDir::Files);
        if (c.indexFails) {
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(indexPath + suffix);
            ASSERT_TRUE(QDir().mkpath(indexPath + "/in-the-way")); // the index cannot be a folder
        }
        if (c.libraryFails) {
            setMode(pages, 0);
            // The unprivileged user may use the index folder and its lock file made before.
            for (QDirIterator it(appData, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();)
                setMode(it.next(), 0777);
        }
        QString failure, alone;
        {
            std::optional<Unprivileged> nobody;
            if (c.libraryFails)
                nobody.emplace(Unprivileged::everyThread);
            failure = openFailure();
            alone = c.indexFails ? failureOf([&] { kit::waitFor(SearchIndex::open(indexPath)); })
                                 : failureOf([&] { Library::open(root); });
        }
        setMode(pages, 0755);
        EXPECT_NE(alone, "(no failure)");
        EXPECT_EQ(failure.toStdString(), alone.toStdString());
        if (c.indexFails) {
            EXPECT_EQ(QDir(pages).entryList(QDir::Files), metas);
            ASSERT_TRUE(QDir(indexPath).removeRecursively());
        }
        auto session = open();
        EXPECT_TRUE(session->library().pageByPath(QString(c.name) + ".md"));
        close(session);
    }
}

// A file in the index's place that is no database is moved aside while the library is read; the library opens
// with every file hashed and the first synchronisation fills the new index.
TEST_F(SessionFixture, AnIndexFileThatIsNoDatabaseIsBegunAnewWhileTheLibraryIsRead)
{
    auto session = open();
    const QString indexPath = session->index().path();
    const PageMeta a = *session->library().pageByPath("a.md");
    close(session);
    delivered.clear();
    writeFile(indexPath, QByteArray(8192, 'x'));

    session = open();
    EXPECT_EQ(session->library().pageByPath("a.md"), a);
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1; }));
    EXPECT_EQ(kit::waitFor(session->index().search(QStringLiteral("a"), 10)).size(), 1);
    close(session);
    EXPECT_EQ(QDir(QFileInfo(indexPath).path()).entryList({"index.db.broken-*"}, QDir::Files).size(), 1);
}

TEST_F(SessionFixture, FollowsOtherProgramsChangesThroughTheWatcher)
{
    auto session = open();
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1; }));
    const auto seen = [&](const QString& path) {
        return std::any_of(delivered.begin(), delivered.end(), [&](const Delivered& d) { return d.paths.contains(path); });
    };

    // Nested creation: the new folders are watched before the files in them appear.
    QDir().mkpath(root + "/x/y");
    writeFile(root + "/x/y/deep.md", "#deep");
    ASSERT_TRUE(spinUntil([&] { return seen("x/y/deep.md"); }));
    EXPECT_EQ(kit::waitFor(session->index().pagesWithTag("deep")).size(), 1);

    // A hidden folder is ignored; an in-place write to a page is followed.
    writeFile(root + "/.hidden/h.md", "h");
    {
        QFile page(root + "/a.md");
        ASSERT_TRUE(page.open(QIODevice::Append));
        page.write("\n#more");
    }
    ASSERT_TRUE(spinUntil([&] { return seen("a.md"); }));
    EXPECT_FALSE(seen(".hidden/h.md"));
    EXPECT_EQ(kit::waitFor(session->index().pagesWithTag("more")).size(), 1);

    // The root goes away: the files of its gone subfolders are reported, the missing root itself is no proof
    // of deleted pages; the watcher stops for good and the session stays open until it is closed.
    const int before = delivered.size();
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_TRUE(spinUntil([&] { return delivered.size() > before && delivered.last().paths.contains("x/y/deep.md"); }));
    writeFile(root + "/back.md", "back");
    QTest::qWait(600);
    EXPECT_FALSE(seen("back.md"));
    close(session);
}

} // namespace
