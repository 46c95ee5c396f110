// Opening a generated library: `bench_library_open [PAGES]` (default 10000) builds a library of PAGES pages
// of about 2 KB of Markdown (Chinese text in every fifth page) in 100-page folders, with one attachment per
// 50 pages, in a temporary folder, then reports the time of
//   - a cold open: no page metadata yet and no previous snapshot (every file hashed, metadata created),
//   - a warm open: metadata present and the previous snapshot lent (as the index hands it over),
//   - a reopen without the snapshot (every file hashed again, nothing written),
// and the peak resident memory of the process.

#include "bench_support.h"
#include "library/library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace velumo;
using velumo::bench::peakRssMb;
using velumo::bench::seconds;

namespace {

QByteArray pageText(int i)
{
    QByteArray text = "---\ntags: [bench, t" + QByteArray::number(i % 37) + "]\n---\n# Page " + QByteArray::number(i) + "\n\n";
    const QByteArray latin = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. "
                             "See [[Page " + QByteArray::number(i / 2) + "]] and #topic" + QByteArray::number(i % 11) + ".\n";
    const QByteArray chinese = "这是一个用于测试的中文段落，包含一些常用汉字和标点符号。参见 [[页面 "
                               + QByteArray::number(i / 3) + "]]。\n";
    const QByteArray& line = i % 5 == 0 ? chinese : latin;
    while (text.size() < 2048)
        text += line;
    return text;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

int count(const Library& library)
{
    int n = 0;
    for (auto it = library.pages().begin(); it != library.pages().end(); ++it)
        ++n;
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    if (pages <= 0) {
        std::fprintf(stderr, "usage: bench_library_open [PAGES]\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < pages; ++i) {
        const QString folder = root + QStringLiteral("/folder-%1").arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/page-%1.md").arg(i), pageText(i));
        if (i % 50 == 0)
            writeFile(folder + QStringLiteral("/image-%1.png").arg(i), QByteArray(4096 + i % 1000, char(i)));
    }
    LibraryStore::create(root, QStringLiteral("bench"));
    std::printf("pages: %d (generated in %.2f s)\n", pages, seconds(timer));

    const Library cold = Library::open(root);
    const double coldTime = seconds(timer);
    const Library warm = Library::open(root, cold.orphans(), cold.files());
    const double warmTime = seconds(timer);
    const Library rehashed = Library::open(root, cold.orphans());
    const double rehashTime = seconds(timer);
    if (count(cold) != pages || count(warm) != pages || count(rehashed) != pages)
        qFatal("expected %d pages, found %d / %d / %d", pages, count(cold), count(warm), count(rehashed));

    std::printf("cold open: %.3f s\nwarm open: %.3f s\nreopen without snapshot: %.3f s\npeak RSS: %ld MB\n",
                coldTime, warmTime, rehashTime, peakRssMb());
    return 0;
}
