// UI-thread stalls of the whole window on a large library: the longest time the UI thread stays away from its
// event loop (StallMonitor) while the benchmark drives one action the way the window's own controls do, with
// the real workspace window (welcome page, workspace page, editors, trash screens, import dialog) and the
// quick panel's engine, offscreen at 1400 × 900.
//
//   bench_stalls [--rounds N] [--baseline BENCH] [--scratch DIR] ROOT APPDATA
//
// ROOT is a library written by gen-library.py (100,000 pages: its folder "f00" holds 10,000 of them), APPDATA
// the application data folder it was opened with (so that its index is there). The benchmark changes the
// library only for as long as a round runs: it adds the folder "bench-stalls" with a 2 MB page once, and each
// round imports 20,000 snippets into the folder "bench-import", which it trashes and empties again at the end;
// the folder "f00" goes to the trash and comes back. SCRATCH (default: ROOT's parent) must lie on the same
// file system as ROOT: the export, the write floor and the system trash stand-in go there.
//
// One round, in this order (targets: 50 ms for what a user does many times a minute, 100 ms for the rest):
//   open          opening the library from the welcome page until its first synchronisation is done
//   import        importing 20,000 one-file snippets (two folders of 10,000) through the import dialog into
//                 the library; also its writing phase against the floor of writing the same files and one
//                 metadata file per page from one thread in the same round (target ≤ 2×)
//   folders       switching between the two largest folders (10,000 pages each), until the list is painted
//   search        typing "river sto" into the search box, a key each 120 ms, until its hits are shown
//   page open     opening ordinary pages of the list in the rich-text editor, until painted
//   rich edit     typing and deleting five characters in the rich-text editor, a key each 100 ms, and the
//                 autosave and index synchronisation after them
//   source edit   the same in the source editor
//   2 MB page     opening a 2 MB page in the rich-text editor (its open has a target of its own: 1.5 s)
//   panel search  typing "river" into the quick panel, a key each 120 ms, until its hits are shown
//   trash folder  moving the 10,000-page folder "f00" to the trash
//   trash clicks  showing the trash, its entry of "f00", pages in its folder column (each a click)
//   put back      putting "f00" back (target: done within 2 s)
//   empty trash   moving the imported folder (20,000 pages) to the trash and emptying the trash
// Each line gives the worst stall in ms, and the wall time of the action.
//
// With --rounds N each round runs in a process of its own; with --baseline BENCH, an older build of this
// benchmark runs its round on the same library just before each round of this one, and the summary gives
// the medians of both side by side, with the machine's load average at each round.

#include "bench_support.h"
#include "panel_start.h"
#include "stall_monitor.h"
#include "window_round.h"

#include "import/import_writer.h"
#include "kit/async/spawn.h"
#include "kit/async/wait_for.h"
#include "kit/codeedit/code_editor.h"
#include "kit/engines/engine_service.h"
#include "kit/pinyin/pinyin.h"
#include "kit/richtext/view/editor_widget.h"
#include "library/session/library_session.h"
#include "ui/app/startup_hooks.h"
#include "ui/app/velumo_app.h"
#include "ui/editor/editing_doc.h"
#include "ui/editor_pane/editor_pane.h"
#include "ui/import/import_dialog.h"
#include "ui/quickpanel/panel_view.h"
#include "ui/theme/builtin_fonts.h"
#include "ui/widgets/after_paint.h"
#include "ui/workspace_window/page_list.h"
#include "ui/workspace_window/workspace_page.h"
#include "workspace/workspace_controller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velumo;
using namespace velumo::bench;

namespace {

const QString kImportFolder = QStringLiteral("bench-import");
const QString kTrashedFolder = QStringLiteral("f00");
constexpr int kSnippets = 20000;

// ---- the library's additions -------------------------------------------------------------------------------

// An export of `snippets` one-file snippets (about 1.5 KB of Markdown each) in the folders "A" and "B".
void writeExport(const QString& path, int snippets)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<database>\n");
    file.write("<object type=\"FOLDER\" id=\"fa\"><attribute name=\"name\">A</attribute></object>\n");
    file.write("<object type=\"FOLDER\" id=\"fb\"><attribute name=\"name\">B</attribute></object>\n");
    for (int t = 0; t < 20; ++t)
        file.write("<object type=\"TAG\" id=\"t" + QByteArray::number(t) + "\"><attribute name=\"name\">tag"
                   + QByteArray::number(t) + "</attribute></object>\n");
    for (int s = 0; s < snippets; ++s) {
        QByteArray text = "# Snippet " + QByteArray::number(s) + "\n\n";
        while (text.size() < 1500)
            text += "Some words about river stones and garden lanterns, item " + QByteArray::number(s % 977) + ".\n";
        file.write("<object type=\"ASSET\" id=\"a" + QByteArray::number(s) + "\"><attribute name=\"path\">snippet.md"
                   "</attribute><attribute name=\"content\">" + text.toBase64() + "</attribute></object>\n");
        file.write("<object type=\"SNIPPET\" id=\"s" + QByteArray::number(s) + "\"><attribute name=\"name\">Snippet "
                   + QByteArray::number(s) + "</attribute><attribute name=\"modified\">" + QByteArray::number(600000000 + s)
                   + ".25</attribute><relationship name=\"list\" idrefs=\"" + (s % 2 == 0 ? "fa" : "fb")
                   + "\"/><relationship name=\"assets\" idrefs=\"a" + QByteArray::number(s)
                   + "\"/><relationship name=\"tags\" idrefs=\"t" + QByteArray::number(s % 20) + "\"/></object>\n");
    }
    file.write("</database>\n");
}

// The floor of the import's writing phase: the plan's folders and files with their times, and one small
// metadata file per page, written from one thread below `folder` with plain system calls, then flushed.
double writeFloor(const ImportPlan& plan, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray root = QFile::encodeName(folder);
    ::mkdir(root.constData(), 0777);
    ::mkdir(QByteArray(root + "/meta").constData(), 0777);
    for (const QString& path : plan.folders)
        ::mkdir(QByteArray(root + '/' + path.toUtf8()).constData(), 0777);
    int n = 0;
    for (const PlannedFile& file : plan.files) {
        const QByteArray path = QByteArray(root + '/' + file.path.toUtf8());
        int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, file.bytes.constData(), size_t(file.bytes.size())) != file.bytes.size())
            qFatal("write floor: cannot write %s", path.constData());
        ::close(fd);
        if (file.modified) {
            const timespec times[2] = {{time_t(file.modified->micros() / 1000000), 0},
                                       {time_t(file.modified->micros() / 1000000), 0}};
            ::utimensat(AT_FDCWD, path.constData(), times, 0);
        }
        const QByteArray meta = "{\n  \"id\": \"0190f5a2-0000-7000-8000-" + QByteArray::number(n).rightJustified(12, '0')
                                + "\",\n  \"path\": \"" + file.path.toUtf8() + "\",\n  \"format\": \"markdown\",\n"
                                  "  \"readOnly\": false,\n  \"tags\": [],\n  \"contentHash\": \"sha256:"
                                + QByteArray(64, 'a') + "\",\n  \"createdAt\": \"2024-01-01T00:00:00.000Z\",\n"
                                  "  \"modifiedAt\": \"2024-01-01T00:00:00.000Z\"\n}\n";
        fd = ::open(QByteArray(root + "/meta/" + QByteArray::number(n++) + ".json").constData(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, meta.constData(), size_t(meta.size())) != meta.size())
            qFatal("write floor: cannot write metadata");
        ::close(fd);
    }
    const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::syncfs(fd);
    ::close(fd);
    return bench::ms(timer);
}

// The system trash: renames into a folder of the scratch folder, which the round removes at its end.
class ScratchTrash : public SystemTrash {
public:
    explicit ScratchTrash(QString folder) : SystemTrash(nullptr), m_folder(std::move(folder)) {}
    QCoro::Task<std::optional<QString>> moveToTrash(const QString& path) const override
    {
        QDir().mkpath(m_folder);
        const QString target = m_folder + QStringLiteral("/%1").arg(m_count++);
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
            qFatal("cannot move %s to the scratch trash", qPrintable(path));
        co_return target;
    }

private:
    QString m_folder;
    mutable int m_count = 0;
};

// ---- one round ---------------------------------------------------------------------------------------------

struct Args {
    int rounds = 1;
    QString baseline;
    QString scratch;
    QString root;
    QString appData;
    bool one = false;
};

QString folderPageId(WorkspaceController& controller, const QString& folder, int n)
{
    int seen = 0;
    for (const PageMeta& page : controller.session()->library().pages()) {
        if (parentDir(page.path()) == folder && seen++ == n)
            return page.id();
    }
    qFatal("no page %d in %s", n, qPrintable(folder));
}

std::optional<TrashItem> trashEntry(const WorkspaceController& controller, const QString& path)
{
    for (const TrashItem& item : controller.trashItems())
        if (item.path() == path)
            return item;
    return std::nullopt;
}

int runRound(const Args& args)
{
    const QString scratch = args.scratch + QStringLiteral("/bench-stalls-%1").arg(QCoreApplication::applicationPid());
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    const QString richPath = QStringLiteral("bench-stalls/rich-2mb.md");
    if (!QFileInfo::exists(args.root + QLatin1Char('/') + richPath)) {
        QDir(args.root).mkpath(QStringLiteral("bench-stalls"));
        bench::writeFile(args.root + QLatin1Char('/') + richPath, bench::wordsPage());
    }
    if (QFileInfo::exists(args.root + QLatin1Char('/') + kImportFolder))
        qFatal("%s/%s is left from an earlier run: remove it first", qPrintable(args.root), qPrintable(kImportFolder));
    const QString exportPath = scratch + QStringLiteral("/export.snxml");
    writeExport(exportPath, kSnippets);

    // As the application's start does.
    QThreadPool::globalInstance()->start([] { kit::preparePinyin(); });
    registerBuiltInFonts();
    startup::installScreens();
    WorkspaceController controller(AppEnv{args.appData, std::make_shared<ScratchTrash>(scratch + QStringLiteral("/trash"))});
    kit::waitFor(controller.initFonts());
    controller.setMode(ViewMode::edit);

    QWidget window;
    window.resize(1400, 900);
    kit::EngineService engines(bench::runBenchEngine);
    engines.setWindowCreatedCallback(bench::titleEngineWindow);
    kit::Engine& mainEngine = engines.startMain(&window);
    auto* app = new VelumoApp(controller, &window);
    (new QVBoxLayout(&window))->addWidget(app);
    app->syncNow();
    window.show();
    QApplication::setActiveWindow(&window);
    untilPainted(app);

    bench::StallMonitor monitor;
    Round round(monitor);

    // Opening the library from the welcome page.
    round.begin();
    bool opened = false;
    kit::spawn([](WorkspaceController& controller, QString root, bool& opened) -> QCoro::Task<> {
        co_await controller.openLibrary(root);
        opened = true;
    }(controller, args.root, opened));
    runUntil([&] { return opened && controller.session() && controller.session()->queue().isFinished(); }, "the open");
    if (!controller.session())
        qFatal("the library did not open");
    untilPainted(app);
    round.end(QStringLiteral("open"), 1000);
    auto* page = qobject_cast<WorkspacePage*>(app->page());
    if (!page)
        qFatal("no workspace page");

    // The quick panel, started as the application starts it after its first frame.
    bench::PanelStart panel(controller, engines, mainEngine);
    pump(500);

    // The import of 20,000 snippets through the dialog, into the open library.
    auto* dialog = new ImportDialog(&window, controller);
    dialog->open();
    pump(100);
    ImportFlow& flow = dialog->flow();
    flow.setFile(exportPath);
    flow.setIntoCurrent(true);
    flow.editFolderName(kImportFolder);
    round.begin();
    QElapsedTimer reading;
    reading.start();
    kit::spawn(flow.read());
    runUntil([&] { return flow.step() == ImportFlow::Step::preview || flow.error(); }, "the import's preview");
    if (flow.error())
        qFatal("import: %s", qPrintable(*flow.error()));
    const double readMs = bench::ms(reading);
    const ImportPlan plan = *flow.plan();
    pump(200); // the user looks at the preview
    QElapsedTimer writing;
    writing.start();
    kit::spawn(flow.start(std::nullopt));
    // The writing phase ends when the library holds the imported pages; the index then takes them up.
    const QString firstImported = kImportFolder + QLatin1Char('/') + plan.files.first().path;
    runUntil([&] { return controller.session()->library().files().contains(firstImported) || flow.step() != ImportFlow::Step::running; },
             "the import's writing");
    const double writeMs = bench::ms(writing);
    runUntil([&] { return flow.step() != ImportFlow::Step::running && flow.step() != ImportFlow::Step::preview; },
             "the import");
    if (flow.step() != ImportFlow::Step::report)
        qFatal("import failed: %s", qPrintable(flow.error().value_or(QString())));
    round.end(QStringLiteral("import"), 1000);
    const double floor = writeFloor(plan, scratch + QStringLiteral("/floor"));
    std::printf("import: read and planned %.0f ms; writing %.0f ms, its floor %.0f ms (%.2f x)\n", readMs, writeMs,
                floor, writeMs / floor);
    round.add(QStringLiteral("import write"), 0, writeMs);
    round.add(QStringLiteral("import floor"), 0, floor);
    dialog->accept();
    dialog->deleteLater();
    pump(200);

    // Switching between the two largest folders.
    const QString a = kImportFolder + QStringLiteral("/A");
    const QString b = kImportFolder + QStringLiteral("/B");
    controller.selectFolder(a);
    untilPainted(page->pageList());
    round.begin();
    for (int i = 0; i < 6; ++i) {
        controller.selectFolder(i % 2 == 0 ? b : a);
        untilPainted(page->pageList());
        pump(50);
    }
    round.end(QStringLiteral("folders"));

    // Typing a search.
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("search"));
    search->setFocus();
    round.begin();
    type(search, QStringLiteral("river sto"), 120);
    runUntil([&] { return controller.query() == QLatin1String("river sto") && !controller.hits().isEmpty(); }, "hits");
    untilPainted(page->pageList());
    round.end(QStringLiteral("search"));
    key(search, Qt::Key_Escape, QString());
    search->clear();
    runUntil([&] { return controller.query().isEmpty(); }, "the cleared search");
    pump(300);

    // Opening pages.
    auto* pane = qobject_cast<EditorPane*>(page->editorPane());
    const auto openPage = [&](const QString& id) {
        controller.selectPage(id);
        runUntil([&] { return pane->currentDocument() && pane->currentDocument()->loaded(); }, "the page");
        untilPainted(pane);
    };
    controller.selectFolder(a);
    // Picked before the round: walking the library's pages is the benchmark's own work, not the window's.
    QStringList pageIds;
    for (int i = 0; i < 5; ++i)
        pageIds << folderPageId(controller, a, 10 * i + 1);
    pump(100);
    round.begin();
    for (const QString& id : std::as_const(pageIds)) {
        openPage(id);
        pump(100);
    }
    round.end(QStringLiteral("page open"));

    // Edits: five characters typed and deleted, then the autosave and what follows it.
    const auto edit = [&](QAbstractScrollArea* editor, const QString& name) {
        // A click into the text puts the caret there, as the user does before typing.
        editor->setFocus();
        const QPoint at(120, 60);
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &release);
        pump(100);
        round.begin();
        type(editor, QStringLiteral("abcde"), 100);
        if (pane->currentDocument()->saveState() == SaveState::saved)
            qFatal("%s: the keys did not reach the editor", qPrintable(name));
        for (int i = 0; i < 5; ++i) {
            key(editor, Qt::Key_Backspace, QString());
            pump(100);
        }
        round.end(name, 1500);
    };
    auto* rich = pane->findChild<kit::richtext::EditorWidget*>();
    if (!rich)
        qFatal("no rich-text editor");
    // The caret at the end of the first paragraph.
    const auto& blocks = rich->state().document().blocks();
    for (int i = 0; i < int(blocks.size()); ++i) {
        if (blocks[size_t(i)]->hasDelta() && blocks[size_t(i)]->type() == QLatin1String("paragraph")) {
            rich->state().setSelection(kit::richtext::Selection::collapsed({{i}, blocks[size_t(i)]->delta().length()}));
            break;
        }
    }
    edit(rich, QStringLiteral("rich edit"));
    controller.setMode(ViewMode::source);
    runUntil([&] { return pane->findChild<kit::codeedit::CodeEditor*>() != nullptr; }, "the source editor");
    untilPainted(pane);
    edit(pane->findChild<kit::codeedit::CodeEditor*>(), QStringLiteral("source edit"));
    controller.setMode(ViewMode::edit);
    pump(500);

    // The 2 MB page.
    const std::optional<PageMeta> big = controller.session()->library().pageByPath(richPath);
    if (!big)
        qFatal("no 2 MB page");
    controller.selectFolder(QStringLiteral("bench-stalls"));
    pump(100);
    round.begin();
    openPage(big->id());
    round.end(QStringLiteral("2 MB page"));
    controller.selectFolder(a);
    pump(500);

    // The quick panel's search.
    kit::spawn(panel.service->toggle());
    runUntil([&] { return panel.engine->window()->isVisible(); }, "the panel");
    pump(300);
    auto* panelView = panel.engine->window()->findChild<PanelView*>();
    auto* panelField = panel.engine->window()->findChild<QLineEdit*>(QStringLiteral("panelSearch"));
    round.begin();
    type(panelField, QStringLiteral("river"), 120);
    runUntil([&] { return !panelView->hits().isEmpty() && panelView->hits().last().title == QLatin1String("river"); },
             "the panel's hits");
    round.end(QStringLiteral("panel search"));
    kit::spawn(panel.service->toggle());
    runUntil([&] { return !panel.engine->window()->isVisible(); }, "the panel hidden");
    QApplication::setActiveWindow(&window);
    pump(300);

    // The 10,000-page folder to the trash, clicks in the trash screens, and back.
    const auto command = [&](QCoro::Task<bool> task, const char* what) {
        bool done = false;
        bool ok = false;
        kit::spawn([](QCoro::Task<bool> task, bool& done, bool& ok) -> QCoro::Task<> {
            ok = co_await std::move(task);
            done = true;
        }(std::move(task), done, ok));
        runUntil([&] { return done; }, what);
        if (!ok)
            qFatal("%s failed", what);
        untilPainted(app);
    };
    round.begin();
    command(controller.deleteFolder(kTrashedFolder), "moving f00 to the trash");
    round.end(QStringLiteral("trash folder"), 1000);

    const std::optional<TrashItem> trashed = trashEntry(controller, kTrashedFolder);
    if (!trashed)
        qFatal("f00 is not in the trash");
    const QStringList inside = trashed->pages();
    round.begin();
    controller.selectTrash();
    untilPainted(app);
    pump(50);
    controller.selectTrashItem(trashed->id());
    untilPainted(app);
    pump(50);
    for (int i = 0; i < 4; ++i) {
        controller.selectTrashPage(inside.at(i * 997 % inside.size()));
        untilPainted(app);
        pump(50);
    }
    round.end(QStringLiteral("trash clicks"));

    round.begin();
    command(controller.restoreFromTrash(*trashed), "putting f00 back");
    round.end(QStringLiteral("put back"), 1000);

    // The imported folder to the trash, and the trash emptied.
    round.begin();
    command(controller.deleteFolder(kImportFolder), "moving the import to the trash");
    command(controller.emptyTrash(), "emptying the trash");
    round.end(QStringLiteral("empty trash"), 1000);

    kit::waitFor(controller.closeLibrary(false));
    QDir(scratch).removeRecursively();
    return 0;
}

// ---- rounds in processes of their own ------------------------------------------------------------------------

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0) : QString();
}

// Runs one round of `program`; its figures by name (stall, wall).
QMap<QString, QPair<double, double>> runChild(const QString& program, const Args& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {QStringLiteral("--one"), QStringLiteral("--scratch"), args.scratch, args.root, args.appData});
    QMap<QString, QPair<double, double>> figures;
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 4 && parts[0] == "FIG")
            figures.insert(QString::fromUtf8(parts[1]), {parts[2].toDouble(), parts[3].toDouble()});
    }
    return figures;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

int runRounds(const Args& args)
{
    const QString self = QCoreApplication::applicationFilePath();
    QList<QMap<QString, QPair<double, double>>> base, now;
    QStringList names;
    for (int round = 0; round < args.rounds; ++round) {
        if (!args.baseline.isEmpty()) {
            std::printf("round %d: baseline (load %s)\n", round + 1, qPrintable(loadAverage()));
            std::fflush(stdout);
            base << runChild(args.baseline, args);
        }
        std::printf("round %d: this build (load %s)\n", round + 1, qPrintable(loadAverage()));
        std::fflush(stdout);
        now << runChild(self, args);
        for (const QString& name : now.last().keys())
            if (!names.contains(name))
                names << name;
    }
    const auto column = [](const QList<QMap<QString, QPair<double, double>>>& runs, const QString& name, bool stall) {
        QList<double> values;
        for (const auto& run : runs)
            if (run.contains(name))
                values << (stall ? run[name].first : run[name].second);
        return median(values);
    };
    std::printf("\n%-14s %12s %12s %12s %12s   (medians of %d rounds, ms)\n", "figure", "base stall", "stall",
                "base wall", "wall", args.rounds);
    for (const QString& name : names) {
        std::printf("%-14s %12.1f %12.1f %12.0f %12.0f\n", qPrintable(name), column(base, name, true),
                    column(now, name, true), column(base, name, false), column(now, name, false));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    Args args;
    QStringList rest = app.arguments().mid(1);
    while (!rest.isEmpty() && rest.first().startsWith(QLatin1String("--"))) {
        const QString option = rest.takeFirst();
        if (option == QLatin1String("--one"))
            args.one = true;
        else if (option == QLatin1String("--rounds") && !rest.isEmpty())
            args.rounds = std::max(1, rest.takeFirst().toInt());
        else if (option == QLatin1String("--baseline") && !rest.isEmpty())
            args.baseline = rest.takeFirst();
        else if (option == QLatin1String("--scratch") && !rest.isEmpty())
            args.scratch = rest.takeFirst();
        else
            rest.clear();
    }
    if (rest.size() != 2) {
        std::fprintf(stderr, "usage: bench_stalls [--rounds N] [--baseline BENCH] [--scratch DIR] ROOT APPDATA\n");
        return 2;
    }
    args.root = QFileInfo(rest[0]).canonicalFilePath();
    args.appData = QFileInfo(rest[1]).absoluteFilePath();
    if (args.scratch.isEmpty())
        args.scratch = QFileInfo(args.root).path();
    if (args.one)
        return runRound(args);
    return runRounds(args);
}
