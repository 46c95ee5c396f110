#include "ui/app/app_main.h"

#include "import/unfinished_imports.h"
#include "kit/async/run_in_worker.h"
#include "kit/async/spawn.h"
#include "kit/engines/engine.h"
#include "kit/pinyin/pinyin.h"
#include "library/library_store.h"
#include "library/session/library_session.h"
#include "platform/platform_services.h"
#include "platform/startup_log.h"
#include "platform/system_trash.h"
#include "ui/app/startup_hooks.h"
#include "ui/app/velumo_app.h"
#include "ui/theme/builtin_fonts.h"
#include "ui/widgets/after_paint.h"
#include "ui/widgets/engine_services.h"
#include "workspace/workspace_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QSysInfo>
#include <chrono>
#include <cstdio>
#include <memory>

namespace velumo {

namespace {

bool isOne(const char* name)
{
    return qEnvironmentVariable(name) == QLatin1String("1");
}

std::optional<QString> variable(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

// Runs the event loop until `task` has finished, or at most `bound`.
void waitAtMost(QCoro::Task<> task, std::chrono::milliseconds bound)
{
    QEventLoop loop;
    auto finished = std::make_shared<bool>(false);
    QPointer<QEventLoop> running = &loop;
    kit::spawn([](QCoro::Task<> task, std::shared_ptr<bool> finished, QPointer<QEventLoop> running) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception& error) {
            qWarning("Velumo: ending failed: %s", qUtf8Printable(kit::describeException(error)));
        }
        *finished = true;
        if (running)
            running->quit();
    }(std::move(task), finished, running));
    if (*finished)
        return;
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
}

// Quitting (menu, tray, a termination signal) ends the controller's work first: the last keystrokes before the
// autosave delay are written, text that cannot be written is kept and told at the next start, and the library
// switches still running end with the open library's close, so that nothing waits when the event loop stops.
// The end of the desktop session saves pending edits (the session may still be cancelled).
void endOnQuit(WorkspaceController* controller, QWidget* window)
{
    QPointer<QWidget> shown = window;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, controller, [controller, shown] {
        // The window goes first: the screens are not seen following the controller to its end.
        if (shown)
            shown->hide();
        waitAtMost(controller->end(), std::chrono::seconds(20));
    });
    const auto flush = [controller] {
        if (!controller->flushEditor())
            return;
        try {
            controller->flushEditor()();
        } catch (const std::exception& error) {
            qWarning("Velumo: saving before the session ends failed: %s", qUtf8Printable(kit::describeException(error)));
        }
    };
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, controller, [flush](QSessionManager&) { flush(); });
}

// The application data folder of a run: the trace run's own, else the platform's.
QString appDataDirOf(const StartOptions& options)
{
    return options.appDataDir ? *options.appDataDir : platformAppDataDir();
}

qint64 livePages(const WorkspaceController& controller)
{
    qint64 count = 0;
    for (const PageMeta& page : controller.session()->library().pages()) {
        Q_UNUSED(page);
        ++count;
    }
    return count;
}

void printFirstFrame(const WorkspaceController& controller)
{
    const QString pages = controller.session() ? QString::number(livePages(controller)) : QStringLiteral("null");
    const QByteArray line = QStringLiteral("VELUMO_FIRST_FRAME %1 pages=%2\n")
                                .arg(QDateTime::currentMSecsSinceEpoch())
                                .arg(pages)
                                .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

// The services after the first frame of a normal run, in their order. The chain of the quick panel, the
// font catalogue and the theme fonts runs one step after the other; none of its steps fails.
QCoro::Task<> startServices(QPointer<WorkspaceController> controller, StartOptions options)
{
    if (!options.noBounds)
        startupLog(QStringLiteral("窗口位置"));
    if (!controller)
        co_return;
    startup::startUpdater(*controller);
    startup::startStatusMenu(*controller);
    if (!options.noPanel)
        co_await startup::startQuickPanel(*controller);
    if (!controller)
        co_return;
    FontLibrary& fonts = controller->fonts();
    co_await fonts.refresh();
    if (!controller)
        co_return;
    co_await controller->downloadThemeFonts();
}

QCoro::Task<> runMain(kit::Engine& engine, StartOptions options)
{
    QPointer<kit::Engine> alive = &engine;
    if (options.trace && (!options.appDataDir || !options.openLibrary)) {
        std::fputs("Velumo: a start-up trace run needs VELUMO_APPDATA and VELUMO_OPEN\n", stderr);
        QCoreApplication::exit(1);
        co_return;
    }
    // The folder tree sorts names with Chinese characters by their pinyin: the transform is compiled while the
    // library opens instead of in the first frame.
    QThreadPool::globalInstance()->start([] { kit::preparePinyin(); });
    registerBuiltInFonts();
    startup::installScreens();
    const QString appData = appDataDirOf(options);
    startupLog(QStringLiteral("应用数据目录 ") + appData);

    auto* controller = new WorkspaceController(
        AppEnv{appData, std::make_shared<const SystemTrash>(engine.hostMessenger())}, &engine);
    engine.state<MainEngineState>().controller = controller;
    QPointer<WorkspaceController> guard = controller;
    endOnQuit(controller, engine.window());

    co_await controller->initFonts();
    startupLog(QStringLiteral("字体就绪"));
    if (!guard)
        co_return;
    if (options.openLibrary)
        co_await controller->openLibrary(*options.openLibrary);
    else
        co_await controller->openLast();
    if (!guard || !alive)
        co_return;
    LibrarySession* session = controller->session();
    startupLog(QStringLiteral("打开上次的库：") + (session ? session->library().store().root() : QStringLiteral("无")));
    if (!options.trace) {
        // What imports as a new library cut short by the program's last end left: cleared, then told (before
        // the unsaved texts kept at that end, which are told last and so stay on screen).
        auto clearing = kit::runInWorker([appData] { return clearUnfinishedImports(appData); });
        const QStringList cutShort = co_await std::move(clearing);
        if (!guard || !alive)
            co_return;
        if (!cutShort.isEmpty())
            controller->reportFailure(
                std::make_exception_ptr(LibraryException(&L::msgImportCutShort, cutShort.join(QStringLiteral(", ")))));
        controller->tellTextKeptAtLastEnd();
    }

    auto* app = new VelumoApp(*controller, engine.window());
    engine.state<MainEngineState>().app = app;
    engine.setRootView(app);
    app->syncNow();

    afterNextPaint(app, [guard, options] {
        if (!guard)
            return;
        if (options.trace) {
            printFirstFrame(*guard);
            QCoreApplication::exit(0);
            return;
        }
        startupLog(QStringLiteral("首帧"));
        if (options.backgroundServices)
            kit::spawn(startServices(guard, options));
    });
}

} // namespace

StartOptions startOptionsFromEnvironment()
{
    StartOptions options;
    options.trace = isOne("VELUMO_STARTUP_TRACE");
    if (options.trace) {
        options.appDataDir = variable("VELUMO_APPDATA");
        options.openLibrary = variable("VELUMO_OPEN");
    } else {
        options.noPanel = isOne("VELUMO_NO_PANEL");
        options.noBounds = isOne("VELUMO_NO_BOUNDS");
    }
    return options;
}

QString platformAppDataDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

QCoro::Task<> appMain(kit::Engine& engine)
{
    return appMain(engine, startOptionsFromEnvironment());
}

QCoro::Task<> appMain(kit::Engine& engine, StartOptions options)
{
    startupLog(QStringLiteral("main: 开始 ") + QSysInfo::prettyProductName());
    startupLog(QStringLiteral("多窗口：读取当前引擎"));
    const QString argument = engine.argument();
    startupLog(QStringLiteral("多窗口：参数 ") + argument);
    // Every engine reaches the host through its own services on its own window.
    if (engine.window())
        attachPlatform(engine.window(), new PlatformServices(engine.hostMessenger()));
    if (argument == QLatin1String("panel")) {
        startupLog(QStringLiteral("面板引擎：进入 runPanel"));
        startup::runPanel(engine, appDataDirOf(options));
        co_return;
    }
    co_await runMain(engine, std::move(options));
}

} // namespace velumo
