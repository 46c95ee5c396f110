// Following outside changes: `bench_library_watch [PAGES]` (default 2000) opens a LibrarySession on a
// generated library of PAGES pages in 100-page folders, then reports
//   - the time from an outside write to one page until its event arrives on `changes` (target: 250 ms),
//   - the number of events on `changes` for a burst of 1,000 files written by another program into ten
//     folders (target: at most three flushes), and the time until the last of them arrived.

#include "bench_support.h"
#include "kit/async/wait_for.h"
#include "library/session/library_session.h"
#include "platform/system_trash.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace velumo;

namespace {

// Runs the event loop until `done` holds or `ms` pass.
template <typename Pred>
bool runUntil(Pred done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    if (pages <= 0) {
        std::fprintf(stderr, "usage: bench_library_watch [PAGES]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/lib");
    for (int i = 0; i < pages; ++i) {
        const QString folder = root + QStringLiteral("/folder-%1").arg(i / 100);
        QDir().mkpath(folder);
        bench::writeFile(folder + QStringLiteral("/page-%1.md").arg(i), "# Page " + QByteArray::number(i) + "\n\nText.\n");
    }
    LibraryStore::create(root, QStringLiteral("bench"));
    SystemTrash systemTrash(nullptr);
    auto session = kit::waitFor(LibrarySession::open(root, dir.path() + QStringLiteral("/appdata"), systemTrash));
    QList<LibraryEvent> events;
    QObject::connect(session.get(), &LibrarySession::changes, [&](const LibraryEvent& event) { events.append(event); });
    if (!runUntil([&] { return !events.isEmpty(); }, 120000)) {
        std::fprintf(stderr, "the first index synchronisation did not finish\n");
        return 1;
    }
    std::printf("pages: %d\n", pages);

    events.clear();
    QElapsedTimer timer;
    timer.start();
    bench::writeFile(root + QStringLiteral("/folder-0/page-0.md"), "# Page 0\n\nChanged by another program.\n");
    const bool arrived = runUntil([&] { return !events.isEmpty(); }, 10000);
    const qint64 oneFileMs = timer.elapsed();
    std::printf("one outside change reaches changes: %s %lld ms (target 250 ms)\n", arrived ? "after" : "NOT within",
                static_cast<long long>(oneFileMs));

    events.clear();
    timer.restart();
    for (int i = 0; i < 1000; ++i) {
        const QString folder = root + QStringLiteral("/burst-%1").arg(i % 10);
        QDir().mkpath(folder);
        bench::writeFile(folder + QStringLiteral("/new-%1.md").arg(i), "# New " + QByteArray::number(i) + "\n");
    }
    const qint64 writtenMs = timer.elapsed();
    const auto reported = [&] {
        int files = 0;
        for (const LibraryEvent& event : events)
            files += event.paths.size();
        return files;
    };
    runUntil([&] { return reported() >= 1000; }, 30000);
    const qint64 lastMs = timer.elapsed();
    // Anything later than that would be a further flush.
    runUntil([] { return false; }, 1000);
    std::printf("burst of 1000 files (written in %lld ms): %lld events on changes (target at most 3), %d files "
                "reported, the last after %lld ms\n",
                static_cast<long long>(writtenMs), static_cast<long long>(events.size()), reported(),
                static_cast<long long>(lastMs));

    kit::waitFor(session->close());
    const bool ok = arrived && oneFileMs <= 250 && events.size() <= 3 && reported() >= 1000;
    return ok ? 0 : 1;
}
