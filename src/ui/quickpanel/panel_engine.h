#pragma once
// The quick panel's engine side: PanelEngine owns this engine's end of "velumo/panel" and the panel's
// native window once "init" named it. It configures and places the window, shows and hides it (hiding on
// focus loss), keeps the appearance last received and counts the showings, and turns the panel view's
// requests into calls to the main engine. It holds no library state: everything it shows comes from the
// main engine. One per panel engine (its state object); UI thread only.

#include <QObject>
// moc cannot parse the standard <coroutine> header when it comes before the Qt headers.
#include "kit/async/scheduler.h"
#include "kit/engines/method_channel.h"
#include "quickpanel/page_matches.h"
#include "quickpanel/panel_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace velumo {

namespace kit {
class Engine;
class WindowService;
}

class PanelEngine : public QObject {
    Q_OBJECT
public:
    // `messenger`: this engine's end of the link to the main engine; `windows`: the native window service
    // (not owned); `scheduler`: the clock of the opacity delay (null: the system one).
    PanelEngine(kit::BinaryMessenger* messenger, kit::WindowService* windows, kit::Scheduler* scheduler = nullptr,
                QObject* parent = nullptr);
    ~PanelEngine() override;

    // Installs the channel handler; after `rootView` has drawn its first frame sends "ready".
    void start(QWidget* rootView);

    const PanelAppearance& appearance() const { return m_appearance; }
    // The application data folder, where the quick note's draft is kept (note_draft.h); empty: no draft is
    // kept. Set before the view is made.
    const QString& appDataDir() const { return m_appDataDir; }
    void setAppDataDir(const QString& folder) { m_appDataDir = folder; }
    // Raised by one at every show.
    int shown() const { return m_shown; }
    std::optional<qint64> window() const { return m_window; }
    bool isVisible() const;
    // Hides the window when it is set and visible.
    void hide();
    // Shows the window when hidden, else hides it (the "toggle" call); nothing before "init".
    void toggle();

    // The view's requests, each a call on the channel.
    QCoro::Task<QList<PanelHit>> search(QString query);
    QCoro::Task<QList<PanelMatch>> matches(QString pageId, QString query);
    QCoro::Task<> open(QString pageId, std::optional<PanelMatch> match);
    QCoro::Task<> create(QString title);
    QCoro::Task<std::optional<QString>> capture(QString text, std::optional<QString> folder);
    // The folders a note can go to ("" the root) and the inbox's name.
    QCoro::Task<std::pair<QStringList, QString>> folders();

Q_SIGNALS:
    void appearanceChanged();
    void shownChanged();

private:
    QCoro::Task<QVariant> handle(kit::MethodCall call);
    void show();

    kit::MethodChannel m_channel;
    QPointer<kit::WindowService> m_windows;
    kit::Scheduler* m_scheduler;
    PanelAppearance m_appearance;
    QString m_appDataDir;
    int m_shown = 0;
    std::optional<qint64> m_window;
    QPointer<QWidget> m_rootView;
    kit::Scheduler::TimerId m_opaqueTimer = 0;
};

// The quick panel engine's entry: the engine's state, the root view in its window, then start. The quick
// note's draft is kept in `appDataDir` (empty: none is kept).
void runPanel(kit::Engine& engine, const QString& appDataDir = {});

} // namespace velumo
