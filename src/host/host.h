#pragma once
// The host program's start-up: the engine service, the main window with the main engine in it, the
// "velumo/platform" channel on the main engine's host link, the tray menu's window and channel, and the
// window-created callback that prepares every later engine's window (titled "velumo.subwindow",
// transparent). Used by the program's main and by
// tools that drive the real application. UI thread only.

#include "host/native_channel.h"
#include "kit/engines/engine_service.h"

#include <QObject>
#include <memory>

namespace velumo::host {

class MainWindow;

class Host : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The file that keeps the main window's frame between runs; empty keeps nothing.
        QString framePath;
        // Prints HTML for "exportPdf" and "printHtml" (HtmlPrinter::print in the program); none answers
        // them "print_failed".
        HtmlPrintFunction printHtml;
    };

    // Creates the window and starts the main engine; `entry` runs for every engine (on a later turn of
    // the event loop). The window is not shown.
    Host(kit::EngineService::Entry entry, Options options, QObject* parent = nullptr);
    ~Host() override;

    MainWindow& window() const { return *m_window; }
    kit::Engine& mainEngine() const { return *m_mainEngine; }
    kit::EngineService& engines() const { return *m_engines; }
    NativeChannel& channel() const { return *m_channel; }

    // The title the host gives every window of a later engine (the quick panel finds its window by it).
    static const QString subwindowTitle;

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<kit::EngineService> m_engines;
    kit::Engine* m_mainEngine = nullptr;
    std::unique_ptr<NativeChannel> m_channel;
};

// The file that keeps the main window's frame: "window.ini" in the user's configuration folder for Velumo.
QString defaultFramePath();

} // namespace velumo::host
