#pragma once
// The application's own commands and services that follow the controller: checking for updates (from the
// menu and once a day), the feedback page, and the texts of the host's status menu. UI thread only.

#include "platform/updater.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace velumo {

class L;
class PlatformServices;
class WorkspaceController;

// Check for Updates…: reads the update feed and tells the user — a newer version with a button that
// opens its page in the browser, "up to date", or why the feed could not be read.
QCoro::Task<> checkForUpdates(QWidget* context);

// The scheduled update check: once shortly after start and then every day, silently; only a newer version
// is told, once per version and run. Lives as long as `window`.
class UpdateSchedule : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 24 * 60 * 60 * 1000;

    explicit UpdateSchedule(QWidget* window);

    // One check now.
    QCoro::Task<> checkNow();

private:
    QPointer<QWidget> m_window;
    QTimer* m_timer;
    QString m_told;
};

// The feedback page for the language the window shows ("en" or "zh").
void openFeedbackPage(const QString& language);

// The texts of the host's status-bar menu, sent over "velumo/platform" ("setStatusMenu") whenever they
// change, and the host's "statusQuickPanel" call answered. The quick panel is reached through `panel`:
// its hotkey label while it runs (none otherwise) and its toggle.
class StatusMenu : public QObject {
    Q_OBJECT
public:
    struct Panel {
        std::function<std::optional<QString>()> hotkeyLabel;
        std::function<void()> toggle;
    };

    // Follows the controller's `changed` and `appearance` and sends the first texts at once.
    StatusMenu(WorkspaceController& controller, PlatformServices& platform, Panel panel, QObject* parent = nullptr);
    ~StatusMenu() override;

    // The texts for a text table and the panel's hotkey label (none: no panel): "open", "quit", "panel",
    // "panelKey".
    static QMap<QString, QString> texts(const L& l, const std::optional<QString>& panelHotkey);
    // Sends the current texts unless they are the ones sent last.
    void send();

private:
    WorkspaceController& m_controller;
    // The window's services may go first when the window is taken down before the controller.
    QPointer<PlatformServices> m_platform;
    Panel m_panel;
    std::optional<QString> m_lastKey;
};

} // namespace velumo
