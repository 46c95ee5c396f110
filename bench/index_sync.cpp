// Index synchronisation and search on generated libraries.
//
//   bench_index_sync [PAGES…]      (default: 10000 100000)
//
// For each size: writes a library of Markdown pages (about 2 KB each, a fifth of them Chinese) into a
// temporary folder, then reports the first full synchronisation, an incremental synchronisation after one
// page changed, search latency p50/p95 per query kind, and the peak resident memory of the process.

#include "kit/async/wait_for.h"
#include "library/index/search_index.h"
#include "library/index/sync_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace velumo;

namespace {

// The queries in run() draw on these two lists: "river garden" and the prefix "r" find pages
// through kWords, "世界" through kHan. Replace a word here and its queries lose their matches.
const QStringList kWords = {"river", "mountain", "garden", "letter", "window", "harbor", "lantern", "meadow",
                            "orchard", "valley", "thunder", "whisper", "compass", "journey", "pepper", "silver",
                            "candle", "forest", "island", "marble", "notebook", "planet", "quartz", "saddle"};
const QStringList kHan = {"世界", "学习", "工作", "时间", "问题", "生活", "朋友", "城市", "天气", "音乐"};

// The text depends on the index and on the generator's state, so pages must be generated in the
// same order to come out the same. Page 10, for instance, is Chinese and has the tags topic10 and
// area/3.
QString pageText(int index, QRandomGenerator& random)
{
    QString text = QStringLiteral("---\ntags: [topic%1, area/%2]\n---\n# Page %3\n\n").arg(index % 50).arg(index % 7).arg(index);
    const bool chinese = index % 5 == 0;
    // QString counts UTF-16 units, and these Chinese characters take three bytes each in UTF-8, so
    // 900 units give a file of roughly the same size as 2000 Latin ones.
    while (text.size() < (chinese ? 900 : 2000)) {
        if (chinese)
            text += kHan.at(random.bounded(int(kHan.size()))) + kHan.at(random.bounded(int(kHan.size()))) + QStringLiteral("，");
        else
            text += kWords.at(random.bounded(int(kWords.size()))) + QLatin1Char(' ');
        // Roughly one step in 40 adds a link. The bound index + 1 keeps its target among the pages
        // written so far or the page itself; page 0 can only link to itself.
        if (random.bounded(40) == 0)
            text += QStringLiteral("\n\nSee [[page%1]] and #tag%2 here.\n\n").arg(random.bounded(index + 1)).arg(random.bounded(30));
    }
    // A rare word per page makes selective searches.
    return text + QStringLiteral("\nunique%1 marker\n").arg(index);
}

// Writes the files and describes them in the returned job, with paths relative to root. The fixed
// seed gives every run the same library for a given page count.
SyncJob writeLibrary(const QString& root, int pages)
{
    QRandomGenerator random(42);
    SyncJob job;
    job.root = root;
    for (int i = 0; i < pages; ++i) {
        const QString path = QStringLiteral("folder%1/page%2.md").arg(i % 100).arg(i);
        const QByteArray bytes = pageText(i, random).toUtf8();
        QDir().mkpath(root + QStringLiteral("/folder%1").arg(i % 100));
        QFile file(root + QLatin1Char('/') + path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        // A qHash value padded to 16 hex digits under a sha256 label, which keeps generation
        // cheap; the page and file entries share it.
        const QString hash = QStringLiteral("sha256:%1").arg(qHash(bytes), 16, 16, QLatin1Char('0'));
        job.pages.append({QStringLiteral("id-%1").arg(i), path, QStringLiteral("markdown"), hash, 1, QString()});
        job.files.append({path, 0, bytes.size(), 1000000LL * i, hash});
    }
    return job;
}

// Leaves the timer running, so a caller timing several steps has to restart it in between.
double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Linux gives ru_maxrss in KB. It is a high-water mark that never falls, so a size run after a
// larger one still shows the larger one's peak.
long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Needs at least one query. Four queries over five rounds give 20 samples: p50 is the sorted entry
// 10 and p95 entry 19, the slowest.
void searchFigures(SearchIndex& index, const char* kind, const QStringList& queries)
{
    QList<double> times;
    for (int round = 0; round < 5; ++round) {
        for (const QString& query : queries) {
            QElapsedTimer timer;
            timer.start();
            kit::waitFor(index.search(query, 200));
            times.append(seconds(timer) * 1000);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("  search %-10s p50 %7.2f ms   p95 %7.2f ms\n", kind, times.at(times.size() / 2),
                times.at(times.size() * 95 / 100));
}

void run(int pages)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("library"));
    std::printf("%d pages\n", pages);
    SyncJob job = writeLibrary(root, pages);
    auto index = kit::waitFor(SearchIndex::open(dir.filePath(QStringLiteral("data/index.db"))));

    QElapsedTimer timer;
    timer.start();
    kit::waitFor(index->sync([&] { return job; }));
    std::printf("  first sync        %7.2f s\n", seconds(timer));

    QFile changed(root + QLatin1Char('/') + job.pages.first().path);
    // Closing the file flushes the appended text to disk before the second sync starts.
    if (!changed.open(QIODevice::Append) || changed.write("\nchanged text\n") < 0)
        qFatal("cannot change a page");
    changed.close();
    // This cannot equal a generated hash, so page 0 is sure to count as changed in the job.
    job.pages.first().contentHash = QStringLiteral("sha256:changed");
    timer.restart();
    kit::waitFor(index->sync([&] { return job; }));
    std::printf("  incremental sync  %7.2f ms\n", seconds(timer) * 1000);

    // A library needs at least 4243 pages to contain unique4242; both default sizes do.
    searchFigures(*index, "selective", {"unique17", "unique4242 marker", "thunder compass", "unique999"});
    searchFigures(*index, "prefix", {"r", "m", "s", "p"});
    searchFigures(*index, "cjk", {"世界", "学习", "朋友", "音乐"});
    searchFigures(*index, "two-word", {"river garden", "window harbor", "silver candle", "forest island"});
    kit::waitFor(index->close());
    std::printf("  peak memory       %7ld MB\n", peakMemoryMb());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (const QString& arg : app.arguments().mid(1))
        sizes.append(arg.toInt());
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    for (int pages : sizes)
        run(pages);
    return 0;
}
