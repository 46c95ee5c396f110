// The Velumo program: one running instance per user, the main window with the main engine in it, the
// native channel, and the application's entry for every engine. Closing the window hides it where a tray
// icon can bring it back, else ends the process; the process ends through that close, Quit (menu or tray),
// a session end or a termination signal, each of which goes through QCoreApplication::quit so that the
// application saves pending edits first.

#include "host/host.h"
#include "host/html_printer.h"
#include "host/main_window.h"
#include "host/single_instance.h"
#include "host/test_report.h"
#include "ui/app/app_main.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop like Quit does, instead of killing the process mid-edit.
void quitOnTerminationSignals(QObject* owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace velumo;
    // The HTML printer's web engine shares OpenGL contexts; Qt needs this before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velumo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELUMO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("velumo"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const StartOptions options = startOptionsFromEnvironment();
    host::SingleInstance instance;
    if (!options.trace) {
        const QString socket = host::SingleInstance::socketPath();
        if (host::SingleInstance::activateRunning(socket))
            return 0;
        instance.listen(socket);
    }

    host::Host host([options](kit::Engine& engine) { return appMain(engine, options); },
                    host::Host::Options{options.trace ? QString() : host::defaultFramePath(), host::HtmlPrinter::print});
    QObject::connect(&instance, &host::SingleInstance::activateRequested, &host.window(), &host::MainWindow::reopen);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &host.window(), &host::MainWindow::saveFrame);
    quitOnTerminationSignals(&app);
    // Tests that drive the program with real X input read where its controls are through this socket.
    const QString reportPath = qEnvironmentVariable("VELUMO_TEST_REPORT");
    if (!reportPath.isEmpty())
        new host::TestReport(host, reportPath, &host);
    host.window().show();
    return app.exec();
}
