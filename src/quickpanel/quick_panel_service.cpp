/*
 * Starts the panel's own engine, talks to it over the channel and keeps the global hotkey
 * registered. Starting is a fixed sequence: note the existing windows, create the engine, wait for
 * "ready", find the new window, send "init" and the appearance, then register the hotkey. From
 * then on a key press sends "toggle", and changes in the workspace send "appearance". The
 * controller owns the service and may delete it during a wait, so coroutines that use members
 * after one check a QPointer first.
 */
#include "quickpanel/quick_panel_service.h"

#include "kit/async/spawn.h"
#include "kit/windows/window_service.h"
#include "l10n/failure.h"
#include "platform/app_settings.h"
#include "platform/startup_log.h"
#include "workspace/describe_failure.h"
#include "workspace/workspace_controller.h"

#include <QSet>
#include <QtDebug>

namespace velumo {

namespace {

VELUMO_EXCEPTION(QuickPanelTimeout);
VELUMO_FAILURE(QuickPanelStateError);

kit::KeyCombination combinationOf(const Hotkey& hotkey)
{
    kit::KeyCombination combination;
    combination.keysym = hotkeyKeysym(hotkey);
    combination.control = hotkey.modifiers.contains(QLatin1String("control"));
    combination.alt = hotkey.modifiers.contains(QLatin1String("alt"));
    combination.shift = hotkey.modifiers.contains(QLatin1String("shift"));
    combination.meta = hotkey.modifiers.contains(QLatin1String("meta"));
    combination.capsLock = hotkey.modifiers.contains(QLatin1String("capsLock"));
    combination.fn = hotkey.modifiers.contains(QLatin1String("fn"));
    return combination;
}

// Set by start once run has finished. instance looks for it, so a service that is still starting
// or has failed is not handed out.
const char* const kInstanceProperty = "velumoQuickPanelInstance";

} // namespace

const QString QuickPanelService::kWindowTitle = QStringLiteral("velumo.subwindow");

// The controller is the QObject parent and deletes the service with itself. m_host is built from
// m_workspace and m_platform, so both must be declared before it: members are initialized in the
// order of declaration, not of this list.
QuickPanelService::QuickPanelService(WorkspaceController& controller, Platform platform)
    : QObject(&controller),
      m_workspace(controller),
      m_platform(std::move(platform)),
      m_host(m_workspace, m_platform.activateMain)
{
    if (!m_platform.scheduler)
        m_platform.scheduler = &kit::systemScheduler();
}

QuickPanelService::~QuickPanelService()
{
    // The handler captures this, so it is taken off the channel before the members go.
    if (m_channel)
        m_channel->setMethodCallHandler({});
    if (m_running && m_platform.hotkeys)
        m_platform.hotkeys->unregisterAll();
}

QCoro::Task<> QuickPanelService::start(WorkspaceController& controller, Platform platform)
{
    auto* service = new QuickPanelService(controller, std::move(platform));
    QPointer<QuickPanelService> alive = service;
    // The console lines in the language the user chose for the windows.
    const L& console = L::forLanguage(controller.settings().language(), AppSettings::systemLocale());
    try {
        co_await service->run();
        if (!alive)
            co_return;
        service->setProperty(kInstanceProperty, true);
        service->m_workspace.notify();
        const QString label = hotkeyLabel(service->hotkey());
        if (service->m_hotkeyRegistered)
            qInfo().noquote() << console.quickPanelReady(label);
        else
            qInfo().noquote() << console.quickPanelReadyWithoutHotkey(label);
    } catch (const std::exception& error) {
        // The failure is logged and not passed on, so the application continues without the panel.
        // No member is touched here, as the service may already be gone.
        qWarning().noquote() << console.quickPanelStartFailed(describeIn(error, console));
        startupLog(QString::fromUtf8("快速面板：启动失败 ") + kit::describeException(error));
    }
}

QuickPanelService* QuickPanelService::instance(const WorkspaceController& controller)
{
    for (QuickPanelService* service : controller.findChildren<QuickPanelService*>(QString(), Qt::FindDirectChildrenOnly))
        if (service->property(kInstanceProperty).toBool())
            return service;
    return nullptr;
}

QCoro::Task<> QuickPanelService::run()
{
    QPointer<QuickPanelService> alive = this;
    if (!m_platform.createPanelEngine || !m_platform.windows)
        throw QuickPanelStateError(Message::verbatim(QStringLiteral("no multi-window or window service")));

    startupLog(QString::fromUtf8("快速面板：列出窗口"));
    // Must be collected before the engine is created; otherwise the panel's own window would be in
    // the set and could not be told apart as new.
    QSet<qint64> before;
    for (const kit::NativeWindow& window : m_platform.windows->windows())
        before.insert(window.id);

    startupLog(QString::fromUtf8("快速面板：创建面板引擎"));
    kit::BinaryMessenger* messenger = m_platform.createPanelEngine();
    if (!messenger)
        throw QuickPanelStateError(Message::verbatim(QStringLiteral("the panel engine could not be started")));
    // The panel engine's entry runs on a later turn of the event loop, so the handler is in place before
    // its "ready" can arrive.
    m_channel = std::make_unique<kit::MethodChannel>(kPanelChannel, messenger);
    m_channel->setMethodCallHandler([this](kit::MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method == QLatin1String("ready")) {
            m_ready.complete(true);
            co_return {};
        }
        co_return co_await m_host.handle(std::move(call));
    });

    kit::Completer<bool> ready = m_ready;
    // The callback holds a copy of the completer and not the service, so a timeout that fires
    // after the service is deleted touches nothing of it.
    const auto timer = m_platform.scheduler->start(kReadyTimeoutMs, [ready]() mutable {
        ready.fail(std::make_exception_ptr(
            QuickPanelTimeout(QStringLiteral("no \"ready\" from the panel engine within 10 seconds"))));
    });
    bool readied = false;
    try {
        readied = co_await ready;
    } catch (...) {
        // The scheduler is reached through a member, so the timer is cancelled only while the
        // service still exists.
        if (alive)
            m_platform.scheduler->cancel(timer);
        throw;
    }
    if (!alive)
        co_return;
    m_platform.scheduler->cancel(timer);
    Q_UNUSED(readied);

    startupLog(QString::fromUtf8("快速面板：面板引擎就绪"));
    QList<qint64> added;
    for (const kit::NativeWindow& window : m_platform.windows->windows())
        if (!before.contains(window.id) && window.title == kWindowTitle)
            added.append(window.id);
    // A window must be both new and titled as expected, and exactly one may qualify. With none or
    // several it is unclear which id to send, so starting fails with the count.
    if (added.size() != 1)
        throw QuickPanelStateError(&L::msgPanelWindowNotFound, qint64(added.size()));

    startupLog(QString::fromUtf8("快速面板：面板窗口 ") + QString::number(added.first()));
    const QString init = QStringLiteral("init");
    const QVariant window = added.first();
    co_await m_channel->invokeMethod(init, window);
    if (!alive)
        co_return;
    startupLog(QString::fromUtf8("快速面板：初始化完成"));

    // sendAppearance and toggle do nothing until this is set, so it comes after "init" is answered
    // and before the first appearance is sent.
    m_started = true;
    co_await sendAppearance();
    if (!alive)
        co_return;

    WorkspaceController* controller = m_workspace.object();
    connect(controller, &WorkspaceController::appearance, this, [this] { startSendingAppearance(); });
    connect(controller, &WorkspaceController::changed, this, [this] { onWorkspace(); });

    startupLog(QString::fromUtf8("快速面板：注册快捷键"));
    // Set before registering, because the destructor releases the hotkeys only when this is true.
    m_running = true;
    const Hotkey wanted = hotkey();
    const bool registered = co_await registerHotkey(wanted);
    if (!alive)
        co_return;
    const QString outcome = registered ? QString::fromUtf8(" 已注册") : QString::fromUtf8(" 注册失败");
    startupLog(QString::fromUtf8("快速面板：快捷键 ") + hotkeyLabel(wanted) + outcome);
}

const Hotkey& QuickPanelService::hotkey()
{
    // The settings are read on first use only. After that registerHotkey replaces the value, and
    // only when a registration succeeds.
    if (!m_hotkey)
        m_hotkey = panelHotkeyFromSettings(m_workspace.settings().quickPanelHotkey());
    return *m_hotkey;
}

QCoro::Task<> QuickPanelService::toggle()
{
    if (!m_started || !m_channel)
        co_return;
    // The names are made ready while the panel shows, before its first search asks for them.
    m_host.prepareNames();
    const QString method = QStringLiteral("toggle");
    co_await m_channel->invokeMethod(method);
}

QCoro::Task<> QuickPanelService::suspendHotkey()
{
    if (m_platform.hotkeys)
        m_platform.hotkeys->unregisterAll();
    // m_hotkey keeps its value, so resumeHotkey can register the same combination again.
    m_hotkeyRegistered = false;
    co_return;
}

QCoro::Task<> QuickPanelService::resumeHotkey()
{
    const Hotkey stored = hotkey();
    co_await registerHotkey(stored);
}

QCoro::Task<bool> QuickPanelService::registerHotkey(Hotkey wanted)
{
    QPointer<QuickPanelService> alive = this;
    // The callback holds a QPointer, so a key press that arrives after the service is deleted does
    // nothing.
    const auto onPressed = [alive] {
        if (alive)
            kit::spawn(alive->toggle());
    };
    bool registered = false;
    if (m_platform.hotkeys) {
        m_platform.hotkeys->unregisterAll();
        registered = m_platform.hotkeys->registerHotkey(combinationOf(wanted), onPressed);
    }
    if (registered) {
        m_hotkey = wanted;
        m_hotkeyRegistered = true;
        co_return true;
    }
    m_workspace.reportFailure(std::make_exception_ptr(HotkeyRegisterFailure(hotkeyLabel(wanted))));
    // m_hotkey is unchanged after a failure, so this is the combination from before. If a change
    // from A to B is refused, A is registered again; if A itself was refused, as can happen at
    // start, it is not tried twice. The result is false even when A is restored.
    const Hotkey previous = hotkey();
    m_hotkeyRegistered = m_platform.hotkeys && !(wanted == previous)
                         && m_platform.hotkeys->registerHotkey(combinationOf(previous), onPressed);
    co_return false;
}

QCoro::Task<bool> QuickPanelService::changeHotkey(std::optional<Hotkey> wanted)
{
    QPointer<QuickPanelService> alive = this;
    const Hotkey target = wanted ? *wanted : defaultPanelHotkey();
    const bool registered = co_await registerHotkey(target);
    if (!alive)
        co_return registered;
    // Stored only after it registered, so a refused combination does not reach the settings. A
    // reset stores none and not the default's own value.
    if (registered)
        m_workspace.storeHotkey(wanted ? std::optional<kit::Json>(wanted->toJson()) : std::nullopt);
    // Sent after a failure as well, since the attempt may have left no hotkey registered.
    m_workspace.notify();
    co_return registered;
}

QCoro::Task<> QuickPanelService::sendAppearance()
{
    if (!m_started || !m_channel)
        co_return;
    const QString method = QStringLiteral("appearance");
    const QVariant appearance = m_host.appearance().toMap();
    co_await m_channel->invokeMethod(method, appearance);
}

void QuickPanelService::startSendingAppearance()
{
    kit::spawn(sendAppearance());
}

void QuickPanelService::onWorkspace()
{
    const std::optional<QString> root = m_workspace.libraryRoot();
    const QString paper = m_workspace.settings().sourcePaper();
    // The changed signal has many causes, so only a different library or source paper sends the
    // appearance. The root is compared and not the name, so a switch between two libraries of the
    // same name is noticed too.
    if (m_lastLibraryRoot == root && m_lastSourcePaper == paper)
        return;
    m_lastLibraryRoot = root;
    m_lastSourcePaper = paper;
    startSendingAppearance();
}

} // namespace velumo
