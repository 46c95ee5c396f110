// Start-up to the first frame: `bench_startup [PAGES…]` (default 0 10000 100000). For each size it builds a
// library of that many pages of about 2 KB in 100-page folders in a temporary folder (none for 0), opens
// it once in this process and waits until its index is complete, then starts `velumo` three times as a
// trace run (VELUMO_STARTUP_TRACE) on it under the offscreen platform and reports the time from starting
// the process to its first frame (the median and the slowest run). Targets on 8 cores: 0.8 s without a
// library, 1.5 s for 10,000 pages, 4 s for 100,000.
//
// `bench_startup --library DIR --appdata DIR` compares an existing library (one that has been opened with
// that application data folder, e.g. a generated one) with its warm open: three rounds, each a warm
// `velumo-probe open` (wall time, first synchronisation included) and then a trace run; it reports both
// medians and the first frame's lag behind the warm open (target: at most 0.3 s).

#include "bench_support.h"
#include "kit/async/wait_for.h"
#include "library/session/library_session.h"
#include "workspace/workspace_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace velumo;

namespace {

QByteArray pageText(int i)
{
    QByteArray text = "---\ntags: [bench, t" + QByteArray::number(i % 37) + "]\n---\n# Page " + QByteArray::number(i) + "\n\n";
    const QByteArray line = i % 5 == 0 ? QByteArray("这是一个用于测试的中文段落，包含一些常用汉字和标点符号。\n")
                                       : "Lorem ipsum dolor sit amet, see [[Page " + QByteArray::number(i / 2) + "]] and #topic"
                                             + QByteArray::number(i % 11) + ".\n";
    while (text.size() < 2048)
        text += line;
    return text;
}

void writeLibrary(const QString& root, int pages)
{
    for (int i = 0; i < pages; ++i) {
        const QString folder = QStringLiteral("%1/f%2").arg(root).arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        QFile file(QStringLiteral("%1/page-%2.md").arg(folder).arg(i));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(pageText(i));
    }
}

// Opens the library once so that its metadata and index are complete before the timed runs.
void indexOnce(const QString& root, const QString& appData)
{
    WorkspaceController controller(AppEnv{appData, std::make_shared<bench::NoTrash>()});
    if (!kit::waitFor(controller.openLibrary(root)))
        qFatal("cannot open %s", qPrintable(root));
    while (!controller.session()->queue().isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    kit::waitFor(controller.closeLibrary(false));
}

// Wall milliseconds of a warm `velumo-probe open` of the library.
double probeOpen(const QString& root, const QString& appData)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(VELUMO_PROBE), {QStringLiteral("open"), root, QStringLiteral("--appdata"), appData});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        qFatal("velumo-probe open failed: %s", process.readAllStandardError().constData());
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds from starting the process to its first frame.
double traceRun(const QString& root, const QString& appData)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELUMO_STARTUP_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("VELUMO_APPDATA"), appData);
    env.insert(QStringLiteral("VELUMO_OPEN"), root);
    process.setProcessEnvironment(env);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    process.start(QStringLiteral(VELUMO_APP), {});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qFatal("trace run failed: %s", process.readAllStandardError().constData());
    const QByteArray line = process.readAllStandardOutput().trimmed();
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0] != "VELUMO_FIRST_FRAME")
        qFatal("unexpected output: %s", line.constData());
    return double(parts[1].toLongLong() - started);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args.at(0) == QLatin1String("--library") && args.at(2) == QLatin1String("--appdata")) {
        const QString root = args.at(1);
        const QString appData = args.at(3);
        probeOpen(root, appData); // the page cache holds the library from here on
        QList<double> opens, frames;
        for (int round = 0; round < 3; ++round) {
            opens << probeOpen(root, appData);
            frames << traceRun(root, appData);
            std::printf("round %d: warm open %6.0f ms, first frame %6.0f ms\n", round + 1, opens.last(), frames.last());
            std::fflush(stdout);
        }
        std::printf("medians: warm open %6.0f ms, first frame %6.0f ms, lag %+6.0f ms\n", median(opens), median(frames),
                    median(frames) - median(opens));
        return 0;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {0, 10000, 100000};
    for (int pages : sizes) {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("library"));
        const QString appData = dir.filePath(QStringLiteral("appdata"));
        QDir().mkpath(root);
        QDir().mkpath(appData);
        writeLibrary(root, pages);
        const QString open = pages > 0 ? root : dir.filePath(QStringLiteral("none"));
        if (pages > 0)
            indexOnce(root, appData);
        QList<double> times;
        for (int run = 0; run < 3; ++run)
            times << traceRun(open, appData);
        std::sort(times.begin(), times.end());
        std::printf("start-up to first frame, %6d pages: median %6.0f ms, slowest %6.0f ms\n", pages, times[1], times[2]);
        std::fflush(stdout);
    }
    return 0;
}
