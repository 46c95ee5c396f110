#pragma once
// The application's entry, run by every engine the host starts (the main window's, the quick panel's).
//
// For the main engine it finds the application data folder, builds the WorkspaceController (a child of the
// engine), prepares the fonts, opens a library and runs the root view VelumoApp in the engine's window; then,
// in a normal run, starts the background services in a fixed order; in a trace run it prints
// "VELUMO_FIRST_FRAME <ms since 1970> pages=<live pages or null>" after the first frame and ends the
// process with status 0. Start-up never fails on a library that cannot be opened: the failure becomes the
// controller's error. Every step is written to the start-up log.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

namespace velumo {

class VelumoApp;
class WorkspaceController;

namespace kit {
class Engine;
}

// How the main engine starts.
struct StartOptions {
    // The trace run (VELUMO_STARTUP_TRACE "1"): appDataDir and openLibrary are then required.
    bool trace = false;
    // The application data folder; none: the platform's (XDG data home).
    std::optional<QString> appDataDir;
    // The library to open; none: the last one (when the settings say to reopen it).
    std::optional<QString> openLibrary;
    // Whether the background services start after the first frame (updater, status menu, quick panel,
    // font catalogue and theme fonts). Off for tools that drive the window.
    bool backgroundServices = true;
    // VELUMO_NO_PANEL "1": no quick panel service.
    bool noPanel = false;
    // VELUMO_NO_BOUNDS "1": no "窗口位置" log line.
    bool noBounds = false;
};

// The options of the process environment (VELUMO_STARTUP_TRACE, VELUMO_APPDATA, VELUMO_OPEN,
// VELUMO_NO_PANEL, VELUMO_NO_BOUNDS). A variable counts as "1" only when its text is exactly "1".
StartOptions startOptionsFromEnvironment();

// What the entry built in the main engine (the engine's state; null until built).
struct MainEngineState {
    QPointer<WorkspaceController> controller;
    QPointer<VelumoApp> app;
};

// The entry with the options of the environment.
QCoro::Task<> appMain(kit::Engine& engine);
// The entry with given options (the panel engine ignores them).
QCoro::Task<> appMain(kit::Engine& engine, StartOptions options);

// The platform's application data folder (XDG data home / "velumo"), created when missing.
QString platformAppDataDir();

} // namespace velumo
