// Opening large libraries through `velumo-probe open --timings`, with the floors of this machine measured in
// the same run, on a quiet machine and on a busy one.
//
//   bench_library_open [--rounds N] [--quiet-only | --busy-only] [--no-fts] [--warm-only | --cold-only]
//                      [--baseline PROBE] [--scratch DIR] ROOT…
//
// Each ROOT is a library folder of pages (for example one written by gen-library.py); its ".velumo" folder
// is removed and rebuilt by the cold opens. For each ROOT and each machine state, every round measures
//   - the floors: a stat walk of the tree from one thread, reading every page metadata file from one thread,
//     SHA-256 of every file from 8 processes, writing one small file per page from one thread, and a raw
//     FTS5 insert of the segmented page texts in one transaction (skipped with --no-fts);
//   - a cold open: no page metadata and no index (every file hashed, metadata written, first full sync);
//   - a warm open: nothing changed since the last open;
// each open a separate probe process, with its phases, its wall time and its peak resident memory. With
// --warm-only only the warm opens and their floors are measured (the library is opened once first, untimed,
// unless the scratch folder holds its index from an earlier run); with --cold-only only the cold opens and their
// floors. With --baseline, each warm open is preceded by one of the probe PROBE (an older build, say) on the same
// library, and its figures are given as "base warm"; each cold open likewise by a cold one of PROBE ("base cold").
// The busy machine has 8 processes beside the probe that each create, read and delete small files in a
// loop, as a build or a file sync client would. The summary gives the median of the rounds and the ratios
// the targets are stated in:
//   warm open / (stat walk + metadata read)
//   cold open, library part / (hashing + stat walk + metadata read + metadata write)
//   first sync / raw FTS5 insert

#include "bench_support.h"
#include "kit/crypto/sha256.h"
#include "kit/json/json.h"
#include "kit/sql/database.h"
#include "library/index/index_text.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace velumo;

namespace {

constexpr int kHashProcesses = 8;
constexpr int kLoadProcesses = 8;

// ---- the tree ---------------------------------------------------------------------------------------------

struct TreeFile {
    QByteArray path; // absolute
    bool page = false;
};

// Every regular file below `folder`, hidden names and links passed over, with lstat on each entry (the same
// work a scan of the library does); `files` may be null for a timing-only walk.
void walk(const QByteArray& folder, std::vector<TreeFile>* files)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* item = ::readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        struct stat info;
        if (::fstatat(::dirfd(dir), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QByteArray path = folder + '/' + item->d_name;
        if (S_ISDIR(info.st_mode))
            walk(path, files);
        else if (S_ISREG(info.st_mode) && files)
            files->push_back({path, path.endsWith(".md")});
    }
    ::closedir(dir);
}

std::vector<QByteArray> filesIn(const QByteArray& folder)
{
    std::vector<QByteArray> files;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* item = ::readdir(dir)) {
            if (item->d_name[0] != '.')
                files.push_back(folder + '/' + item->d_name);
        }
        ::closedir(dir);
    }
    return files;
}

// Reads a whole file into `buffer` (reused between files); false when it cannot be read.
bool readInto(const QByteArray& path, std::vector<char>& buffer, size_t& size)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size = 0;
    for (;;) {
        if (buffer.size() - size < 65536)
            buffer.resize(buffer.size() * 2 + 65536);
        const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (got <= 0)
            break;
        size += size_t(got);
    }
    ::close(fd);
    return true;
}

void removeTree(const QString& path)
{
    QDir(path).removeRecursively();
}

// ---- floors -----------------------------------------------------------------------------------------------

double floorStatWalk(const QByteArray& root)
{
    QElapsedTimer timer;
    timer.start();
    walk(root, nullptr);
    return bench::seconds(timer);
}

double floorMetadataRead(const QByteArray& root)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<char> buffer;
    size_t size = 0;
    for (const QByteArray& file : filesIn(root + "/.velumo/pages"))
        readInto(file, buffer, size);
    return bench::seconds(timer);
}

double floorHashing(const std::vector<TreeFile>& files)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<pid_t> children;
    for (int k = 0; k < kHashProcesses; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<char> buffer;
            size_t size = 0;
            for (size_t i = size_t(k); i < files.size(); i += kHashProcesses) {
                if (readInto(files[i].path, buffer, size))
                    kit::sha256(QByteArray::fromRawData(buffer.data(), qsizetype(size)));
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    return bench::seconds(timer);
}

// Writes `count` files of a metadata file's size into a new folder from one thread (no flush, as the cold
// open writes new metadata), then removes them untimed.
double floorMetadataWrite(const QString& scratch, int count)
{
    const QByteArray folder = QFile::encodeName(scratch) + "/write-floor";
    ::mkdir(folder.constData(), 0755);
    const QByteArray bytes(450, 'x');
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const QByteArray path = folder + "/0190a1b2-c3d4-7e5f-8a9b-" + QByteArray::number(i).rightJustified(12, '0') + ".json";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            qFatal("cannot write %s", path.constData());
        ::close(fd);
    }
    const double seconds = bench::seconds(timer);
    removeTree(QFile::decodeName(folder));
    return seconds;
}

// The page texts segmented as the index stores them, inserted into a new contentless FTS5 table in one
// transaction; only the insert is timed. It runs in a child process: the texts of a large library take hundreds
// of megabytes, which a probe started later would otherwise report as its own peak (the peak resident size of a
// process started with posix_spawn includes its parent's at the time).
double floorFtsInsertHere(const QString& scratch, const std::vector<TreeFile>& files)
{
    struct Row {
        QString title;
        QString body;
    };
    std::vector<Row> rows;
    std::vector<char> buffer;
    size_t size = 0;
    for (const TreeFile& file : files) {
        if (!file.page || !readInto(file.path, buffer, size))
            continue;
        const QString path = QFile::decodeName(file.path);
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        rows.push_back({segment(name.left(name.lastIndexOf(QLatin1Char('.')))),
                        segment(QString::fromUtf8(buffer.data(), qsizetype(size)))});
    }
    const QString path = scratch + QStringLiteral("/fts-floor.db");
    double seconds = 0;
    {
        kit::sql::Database db(path);
        db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.exec(QStringLiteral("CREATE VIRTUAL TABLE fts USING fts5(title, body, content='', contentless_delete=1, "
                               "tokenize='unicode61 remove_diacritics 2')"));
        QElapsedTimer timer;
        timer.start();
        kit::sql::Transaction transaction(db);
        kit::sql::Statement insert(db, QStringLiteral("INSERT INTO fts(rowid, title, body) VALUES (?, ?, ?)"));
        qint64 rowId = 0;
        for (const Row& row : rows)
            insert.bindAll(++rowId, row.title, row.body).run();
        transaction.commit();
        seconds = bench::seconds(timer);
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    return seconds;
}

double floorFtsInsert(const QString& scratch, const std::vector<TreeFile>& files)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        qFatal("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const double seconds = floorFtsInsertHere(scratch, files);
        (void)!::write(out[1], &seconds, sizeof seconds);
        ::_exit(0);
    }
    ::close(out[1]);
    double seconds = 0;
    const bool read = ::read(out[0], &seconds, sizeof seconds) == ssize_t(sizeof seconds);
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    if (!read)
        qFatal("the FTS5 floor failed");
    return seconds;
}

// ---- the busy machine -------------------------------------------------------------------------------------

// Processes that each create, read and delete small files in a folder of their own until they are stopped.
class Load {
public:
    explicit Load(const QString& scratch)
    {
        for (int k = 0; k < kLoadProcesses; ++k) {
            const QByteArray folder = QFile::encodeName(scratch) + "/load-" + QByteArray::number(k);
            ::mkdir(folder.constData(), 0755);
            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();
            if (pid == 0) {
                // The load ends with the benchmark, also when a failed probe ends it through qFatal.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                run(folder);
            }
            m_children.push_back(pid);
        }
        m_folders = scratch;
    }
    ~Load()
    {
        for (const pid_t pid : m_children)
            ::kill(pid, SIGTERM);
        for (const pid_t pid : m_children)
            ::waitpid(pid, nullptr, 0);
        for (int k = 0; k < kLoadProcesses; ++k)
            removeTree(m_folders + QStringLiteral("/load-%1").arg(k));
    }

private:
    [[noreturn]] static void run(const QByteArray& folder)
    {
        char bytes[4096];
        std::fill(std::begin(bytes), std::end(bytes), 'l');
        char data[4096];
        for (quint64 i = 0;; ++i) {
            const auto name = [&](quint64 n) { return QByteArray(folder + "/f" + QByteArray::number(n % 1000)); };
            const int fd = ::open(name(i).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)!::write(fd, bytes, 512 + i % 3584);
                ::close(fd);
            }
            if (i >= 50) {
                const int in = ::open(name(i - 50).constData(), O_RDONLY | O_CLOEXEC);
                if (in >= 0) {
                    (void)!::read(in, data, sizeof data);
                    ::close(in);
                }
            }
            if (i >= 100)
                ::unlink(name(i - 100).constData());
        }
    }

    std::vector<pid_t> m_children;
    QString m_folders;
};

// ---- probe runs -------------------------------------------------------------------------------------------

struct OpenRun {
    double wall = 0;
    long peakMb = 0;
    QMap<QString, double> phases; // milliseconds
};

OpenRun runProbeOpen(const QString& root, const QString& appData, const QByteArray& program = VELUMO_PROBE)
{
    const QList<QByteArray> args = {program, "open", QFile::encodeName(root), "--appdata", QFile::encodeName(appData),
                                    "--timings"};
    std::vector<char*> argv;
    for (const QByteArray& arg : args)
        argv.push_back(const_cast<char*>(arg.constData()));
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", program.constData());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray output;
    char chunk[4096];
    for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        output.append(chunk, got);
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    OpenRun run;
    run.wall = bench::seconds(timer);
    run.peakMb = usage.ru_maxrss / 1024;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("velumo-probe open failed for %s", qPrintable(root));
    const QList<QByteArray> lines = output.trimmed().split('\n');
    const kit::Json timings = kit::parseJson(QString::fromUtf8(lines.last()));
    for (const auto& [key, value] : timings.items())
        run.phases.insert(QString::fromStdString(key), value.get<double>());
    return run;
}

// The time a cold open spends on the library itself: everything before the first synchronisation.
double libraryPart(const OpenRun& run)
{
    double ms = 0;
    for (const char* phase : {"index", "metadataRead", "scan", "hashing", "reconcile", "metadataWritten"})
        ms += run.phases.value(QLatin1String(phase));
    return ms / 1000;
}

QString phaseText(const OpenRun& run)
{
    QStringList parts;
    for (auto it = run.phases.cbegin(); it != run.phases.cend(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value() / 1000, 0, 'f', 2);
    return parts.join(QStringLiteral(", "));
}

// ---- rounds and the summary -------------------------------------------------------------------------------

struct Figures {
    QMap<QString, QList<double>> values;
    void add(const QString& name, double value) { values[name].append(value); }
    double median(const QString& name) const
    {
        QList<double> list = values.value(name);
        if (list.isEmpty())
            return 0;
        std::sort(list.begin(), list.end());
        return list.size() % 2 ? list.at(list.size() / 2) : (list.at(list.size() / 2 - 1) + list.at(list.size() / 2)) / 2;
    }
};

struct Options {
    int rounds = 3;
    bool quiet = true;
    bool busy = true;
    bool fts = true;
    bool warmOnly = false;
    bool coldOnly = false;
    QByteArray baseline;
    QString scratch;
};

void addPhases(Figures& figures, const QString& prefix, const OpenRun& run)
{
    figures.add(prefix + QStringLiteral(" wall"), run.wall);
    figures.add(prefix + QStringLiteral(" peak MB"), run.peakMb);
    for (auto it = run.phases.cbegin(); it != run.phases.cend(); ++it)
        figures.add(prefix + QStringLiteral(" ") + it.key(), it.value() / 1000);
}

void runMode(const QString& root, const Options& options, bool busy)
{
    const QByteArray rootBytes = QFile::encodeName(root);
    std::vector<TreeFile> files;
    walk(rootBytes, &files);
    const int pages = int(std::count_if(files.begin(), files.end(), [](const TreeFile& f) { return f.page; }));
    std::printf("\n%s: %d pages, %zu files, %s machine\n", qPrintable(root), pages, files.size(),
                busy ? "busy" : "quiet");
    std::fflush(stdout);

    std::unique_ptr<Load> load;
    if (busy)
        load = std::make_unique<Load>(options.scratch);
    Figures figures;
    const QString appData = options.scratch + QStringLiteral("/appdata");
    if (options.warmOnly && !QFileInfo::exists(appData))
        runProbeOpen(root, appData);
    // Cold: no page metadata, no index.
    const auto openCold = [&](const QByteArray& program) {
        removeTree(root + QStringLiteral("/.velumo/pages"));
        removeTree(appData);
        return runProbeOpen(root, appData, program);
    };
    for (int round = 1; round <= options.rounds; ++round) {
        OpenRun baseCold;
        OpenRun cold;
        if (!options.warmOnly) {
            if (!options.baseline.isEmpty()) {
                baseCold = openCold(options.baseline);
                addPhases(figures, QStringLiteral("base cold"), baseCold);
                std::printf("    base cold %.2f s, %ld MB (%s)\n", baseCold.wall, baseCold.peakMb,
                            qPrintable(phaseText(baseCold)));
                std::fflush(stdout);
            }
            cold = openCold(VELUMO_PROBE);
            addPhases(figures, QStringLiteral("cold"), cold);
            figures.add(QStringLiteral("cold library part"), libraryPart(cold));
        }
        OpenRun base;
        OpenRun warm;
        if (!options.coldOnly) {
            if (!options.baseline.isEmpty()) {
                base = runProbeOpen(root, appData, options.baseline);
                addPhases(figures, QStringLiteral("base warm"), base);
            }
            warm = runProbeOpen(root, appData);
            addPhases(figures, QStringLiteral("warm"), warm);
        }

        const double statWalk = floorStatWalk(rootBytes);
        const double metaRead = floorMetadataRead(rootBytes);
        figures.add(QStringLiteral("floor stat walk"), statWalk);
        figures.add(QStringLiteral("floor metadata read"), metaRead);
        if (!options.coldOnly)
            figures.add(QStringLiteral("warm ratio"), warm.wall / (statWalk + metaRead));
        if (!options.baseline.isEmpty() && !options.coldOnly) {
            figures.add(QStringLiteral("base warm ratio"), base.wall / (statWalk + metaRead));
            std::printf("    base warm %.2f s, %ld MB (%s)\n", base.wall, base.peakMb, qPrintable(phaseText(base)));
        }
        if (options.warmOnly) {
            std::printf("  round %d: floors: stat walk %.2f s, metadata read %.2f s\n    warm %.2f s, %ld MB (%s)\n",
                        round, statWalk, metaRead, warm.wall, warm.peakMb, qPrintable(phaseText(warm)));
            std::fflush(stdout);
            continue;
        }
        const double hashing = floorHashing(files);
        const double metaWrite = floorMetadataWrite(options.scratch, pages);
        figures.add(QStringLiteral("floor hashing"), hashing);
        figures.add(QStringLiteral("floor metadata write"), metaWrite);
        figures.add(QStringLiteral("cold ratio"), libraryPart(cold) / (hashing + statWalk + metaRead + metaWrite));
        double fts = 0;
        if (options.fts) {
            fts = floorFtsInsert(options.scratch, files);
            figures.add(QStringLiteral("floor FTS5 insert"), fts);
            figures.add(QStringLiteral("sync ratio"), cold.phases.value(QStringLiteral("firstSync")) / 1000 / fts);
            if (!options.baseline.isEmpty())
                figures.add(QStringLiteral("base sync ratio"),
                            baseCold.phases.value(QStringLiteral("firstSync")) / 1000 / fts);
        }
        std::printf("  round %d: floors: stat walk %.2f s, metadata read %.2f s, hashing %.2f s, metadata write "
                    "%.2f s, FTS5 insert %.2f s\n"
                    "    cold %.2f s, %ld MB (%s)\n",
                    round, statWalk, metaRead, hashing, metaWrite, fts, cold.wall, cold.peakMb,
                    qPrintable(phaseText(cold)));
        if (!options.coldOnly)
            std::printf("    warm %.2f s, %ld MB (%s)\n", warm.wall, warm.peakMb, qPrintable(phaseText(warm)));
        std::fflush(stdout);
    }
    load.reset();

    std::printf("  medians of %d rounds (%s machine):\n", options.rounds, busy ? "busy" : "quiet");
    for (auto it = figures.values.cbegin(); it != figures.values.cend(); ++it)
        std::printf("    %-28s %9.3f\n", qPrintable(it.key()), figures.median(it.key()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    QStringList roots;
    QStringList args = app.arguments().mid(1);
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--rounds") && !args.isEmpty())
            options.rounds = std::max(1, args.takeFirst().toInt());
        else if (arg == QLatin1String("--quiet-only"))
            options.busy = false;
        else if (arg == QLatin1String("--busy-only"))
            options.quiet = false;
        else if (arg == QLatin1String("--no-fts"))
            options.fts = false;
        else if (arg == QLatin1String("--warm-only"))
            options.warmOnly = true;
        else if (arg == QLatin1String("--cold-only"))
            options.coldOnly = true;
        else if (arg == QLatin1String("--baseline") && !args.isEmpty())
            options.baseline = QFile::encodeName(QFileInfo(args.takeFirst()).absoluteFilePath());
        else if (arg == QLatin1String("--scratch") && !args.isEmpty())
            options.scratch = args.takeFirst();
        else if (arg.startsWith(QLatin1String("--")))
            roots.clear(), args.clear(), options.rounds = 0;
        else
            roots << QFileInfo(arg).canonicalFilePath();
    }
    if (roots.isEmpty() || roots.contains(QString()) || options.rounds == 0 || (options.warmOnly && options.coldOnly)) {
        std::fprintf(stderr, "usage: bench_library_open [--rounds N] [--quiet-only | --busy-only] [--no-fts] "
                             "[--warm-only | --cold-only] [--baseline PROBE] [--scratch DIR] ROOT…\n");
        return 2;
    }
    QTemporaryDir scratchDir;
    if (options.scratch.isEmpty())
        options.scratch = scratchDir.path();
    QDir().mkpath(options.scratch);
    for (const QString& root : std::as_const(roots)) {
        if (options.quiet)
            runMode(root, options, false);
        if (options.busy)
            runMode(root, options, true);
    }
    return 0;
}
