/*
 * Checks the update feed, either on request with the outcome told in a dialog or on a timer with
 * only a newer version told, opens the feedback page, and keeps the host's status menu texts
 * current. Both check paths wait on checkForUpdate and meet in tellUpdate when there is something
 * newer. A wait can outlast the widget or schedule that began it, so QPointer guards are tested
 * before either is used again. StatusMenu works in two directions: controller signals lead to
 * send(), and the host's call over the platform channel leads to the panel's toggle.
 */
#include "ui/actions/app_actions.h"

#include "kit/async/spawn.h"
#include "kit/error.h"
#include "l10n/l.h"
#include "platform/app_settings.h"
#include "platform/app_version.h"
#include "platform/platform_services.h"
#include "platform/web_site.h"
#include "ui/widgets/dialogs.h"
#include "workspace/describe_failure.h"
#include "workspace/workspace_controller.h"

#include <QDesktopServices>
#include <QTimer>
#include <QWidget>

namespace velumo {

namespace {

// Tells of a newer version; the confirm button opens its page.
QCoro::Task<> tellUpdate(QWidget* context, UpdateInfo update)
{
    const L& l = L::of(*context);
    const QString title = l.updateAvailableTitle();
    const QString message = l.updateAvailable(update.version, appVersion());
    // Without a page there is nothing to open, so a plain message takes the place of the
    // confirmation.
    if (update.page.isEmpty()) {
        co_await messageDialog(context, title, message);
        co_return;
    }
    const QString openPage = l.openDownloadPage();
    if (co_await confirmDialog(context, title, message, openPage))
        QDesktopServices::openUrl(update.page);
}

} // namespace

QCoro::Task<> checkForUpdates(QWidget* context)
{
    QPointer<QWidget> alive = context;
    std::optional<UpdateInfo> update;
    // co_await is not allowed inside a catch block, so the handlers only store the text and the
    // dialog opens after them.
    std::optional<QString> failure;
    const QUrl feed = updateFeedUrl();
    const QString version = appVersion();
    try {
        update = co_await checkForUpdate(feed, version);
    } catch (const kit::Exception& error) {
        // The update client's own words (English, like the host's), without the type's name.
        failure = error.message();
    } catch (const std::exception& error) {
        failure = describeFailure(error, L::forLanguage(QStringLiteral("en")));
    }
    if (!alive)
        co_return;
    const L& l = L::of(*context);
    if (failure) {
        const QString title = l.updateCheckFailedTitle();
        co_await messageDialog(context, title, *failure);
    } else if (update) {
        co_await tellUpdate(context, *update);
    } else {
        const QString title = l.upToDateTitle();
        const QString message = l.upToDate(version);
        co_await messageDialog(context, title, message);
    }
}

UpdateSchedule::UpdateSchedule(QWidget* window) : QObject(window), m_window(window), m_timer(new QTimer(this))
{
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, [this] { kit::spawn(checkNow()); });
    m_timer->start();
    // Puts the first check off until the event loop runs, after the constructor has returned; the
    // repeating timer first fires a full 86,400,000 ms later.
    QTimer::singleShot(0, this, [this] { kit::spawn(checkNow()); });
}

QCoro::Task<> UpdateSchedule::checkNow()
{
    QPointer<UpdateSchedule> self = this;
    std::optional<UpdateInfo> update;
    const QUrl feed = updateFeedUrl();
    const QString version = appVersion();
    try {
        update = co_await checkForUpdate(feed, version);
    } catch (const std::exception& error) {
        // A scheduled check that fails stays silent; the next one tries again.
        qInfo("Velumo: update check: %s", qUtf8Printable(kit::describeException(error)));
        co_return;
    }
    // `self` must be tested first: m_window and m_told belong to the object, which may be gone
    // after the wait.
    if (!self || !m_window || !update || update->version == m_told)
        co_return;
    // Stored before the dialog opens, so a check that ends while it is still showing does not tell
    // the same version again.
    m_told = update->version;
    co_await tellUpdate(m_window, *update);
}

void openFeedbackPage(const QString& language)
{
    // The QLocale argument selects another overload, so this call does not recurse.
    velumo::openFeedbackPage(QLocale(language));
}

StatusMenu::StatusMenu(WorkspaceController& controller, PlatformServices& platform, Panel panel, QObject* parent)
    : QObject(parent), m_controller(controller), m_platform(&platform), m_panel(std::move(panel))
{
    QPointer<StatusMenu> self = this;
    platform.channel().setMethodCallHandler([self](kit::MethodCall call) -> QCoro::Task<QVariant> {
        // No label means the panel is not running, and the toggle is skipped; the host gets an
        // empty answer either way.
        if (call.method == QLatin1String("statusQuickPanel") && self && self->m_panel.hotkeyLabel
            && self->m_panel.hotkeyLabel() && self->m_panel.toggle)
            self->m_panel.toggle();
        co_return QVariant();
    });
    connect(&controller, &WorkspaceController::changed, this, &StatusMenu::send);
    connect(&controller, &WorkspaceController::appearance, this, &StatusMenu::send);
    send();
}

StatusMenu::~StatusMenu()
{
    if (m_platform)
        m_platform->channel().setMethodCallHandler({});
}

QMap<QString, QString> StatusMenu::texts(const L& l, const std::optional<QString>& panelHotkey)
{
    // All four keys are present even without a panel; its two texts are then empty.
    return {{QStringLiteral("open"), l.statusOpen()},
            {QStringLiteral("quit"), l.statusQuit()},
            {QStringLiteral("panel"), panelHotkey ? l.quickPanel() : QString()},
            {QStringLiteral("panelKey"), panelHotkey.value_or(QString())}};
}

void StatusMenu::send()
{
    if (!m_platform)
        return;
    const std::optional<QString> hotkey = m_panel.hotkeyLabel ? m_panel.hotkeyLabel() : std::nullopt;
    const QMap<QString, QString> labels = texts(L::forLanguage(m_controller.settings().language(), AppSettings::systemLocale()), hotkey);
    // The NUL between the texts keeps their borders in the key: "ab", "c" and "a", "bc" would
    // otherwise both read "abc".
    const QString key = QStringList{labels.value(QStringLiteral("open")), labels.value(QStringLiteral("quit")),
                                    labels.value(QStringLiteral("panel")), labels.value(QStringLiteral("panelKey"))}
                            .join(QChar(0));
    // m_lastKey is none until the first send, so the first texts go out whatever they are.
    if (key == m_lastKey)
        return;
    m_lastKey = key;
    QVariantMap arguments;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        arguments.insert(it.key(), it.value());
    m_platform->post(QStringLiteral("setStatusMenu"), arguments);
}

} // namespace velumo
