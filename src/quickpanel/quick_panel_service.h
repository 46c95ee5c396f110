#pragma once
// QuickPanelService: the main engine's side of the quick panel. It starts the panel's engine and finds its
// window, hands the panel its window and appearance over "velumo/panel" and keeps the appearance current,
// answers the panel's requests through QuickPanelHost, owns the global hotkey registration and shows or
// hides the panel.
//
// One service per main engine, a child of its controller. `instance` is the service only once its start
// completed; a failed start leaves none and is not retried (what was made stays: the hidden window and
// its engine). Nothing here throws into the event loop. UI thread only.

#include <QObject>
// moc cannot parse the standard <coroutine> header when it comes before the Qt headers.
#include "kit/async/completer.h"
#include "kit/async/scheduler.h"
#include "kit/engines/method_channel.h"
#include "kit/hotkey/global_hotkeys.h"
#include "quickpanel/hotkey.h"
#include "quickpanel/quick_panel_host.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace velumo {

class WorkspaceController;

namespace kit {
class WindowService;
}

class QuickPanelService : public QObject {
    Q_OBJECT
public:
    // What the service needs of the platform; start() makes the real one, tests give their own.
    struct Platform {
        // Starts the panel's engine (hidden window, argument "panel") and answers this engine's end of the
        // link to it, or null when it could not be made.
        std::function<kit::BinaryMessenger*()> createPanelEngine;
        kit::WindowService* windows = nullptr;
        kit::GlobalHotkeys* hotkeys = nullptr;
        // Brings the main window to the front ("activate" on "velumo/platform").
        QuickPanelHost::Activate activateMain;
        // The clock of the wait for the panel's "ready".
        kit::Scheduler* scheduler = nullptr;
        // Objects the service keeps alive for the platform (the real window and hotkey services).
        std::vector<std::shared_ptr<void>> owned;
    };

    // The title the host gives the panel's window.
    static const QString kWindowTitle;
    // The longest wait for the panel engine's "ready".
    static constexpr qint64 kReadyTimeoutMs = 10000;

    // Starts the service of the controller's engine on the platform (ui/quickpanel/panel_platform.h makes
    // the real one). Never fails: a failure is written to the debug console and the start-up log, and
    // `instance` stays none.
    static QCoro::Task<> start(WorkspaceController& controller, Platform platform);
    // The running service of the controller's engine, or null.
    static QuickPanelService* instance(const WorkspaceController& controller);

    ~QuickPanelService() override;

    // The current hotkey (read from the settings on first use).
    const Hotkey& hotkey();
    // Shows or hides the panel once it is started; otherwise does nothing.
    QCoro::Task<> toggle();
    // Unregisters the application's hotkeys / registers the current one again (around the hotkey dialog).
    QCoro::Task<> suspendHotkey();
    QCoro::Task<> resumeHotkey();
    // Registers the hotkey (replacing every earlier registration); on failure reports
    // HotkeyRegisterFailure, registers the previous hotkey again and answers false.
    QCoro::Task<bool> registerHotkey(Hotkey hotkey);
    // Registers `hotkey` (none: the default); on success stores it in the settings (none for the default).
    // Notifies the controller's listeners either way; answers whether the registration succeeded.
    QCoro::Task<bool> changeHotkey(std::optional<Hotkey> hotkey);

    QuickPanelHost& host() { return m_host; }
    bool started() const { return m_started; }

private:
    QuickPanelService(WorkspaceController& controller, Platform platform);

    QCoro::Task<> run();
    QCoro::Task<> sendAppearance();
    void onWorkspace();
    void startSendingAppearance();

    PanelWorkspace m_workspace;
    Platform m_platform;
    QuickPanelHost m_host;
    std::unique_ptr<kit::MethodChannel> m_channel;
    kit::Completer<bool> m_ready;
    bool m_started = false;
    bool m_running = false;
    std::optional<Hotkey> m_hotkey;
    // Whether `m_hotkey` is registered now (false after a failed start or while suspended).
    bool m_hotkeyRegistered = false;
    std::optional<QString> m_lastLibraryRoot;
    std::optional<QString> m_lastSourcePaper;
};

} // namespace velumo
