/*
 * Drives the panel's window from calls that arrive on one channel, and sends the view's requests
 * out on the same channel. runPanel builds the objects and calls start, which installs the handler
 * and sends "ready" a turn of the event loop later. An "init" call then names the window; until it
 * has, toggling and hiding do nothing. Callbacks that may run late hold a guarded pointer to the
 * engine and check it first.
 */
#include "ui/quickpanel/panel_engine.h"

#include "kit/async/spawn.h"
#include "kit/engines/engine.h"
#include "kit/windows/window_service.h"
#include "platform/startup_log.h"
#include "quickpanel/panel_placement.h"
#include "ui/quickpanel/panel_root.h"
#include "ui/widgets/after_paint.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace velumo {

namespace {

// An answer of another type, such as the invalid value of an empty reply, becomes an empty list,
// so the callers' loops run zero times.
QVariantList listOf(const QVariant& answer)
{
    return answer.userType() == QMetaType::QVariantList ? answer.toList() : QVariantList();
}

// The panel engine's state object: its window service and engine object.
struct PanelEngineState {
    // The service is owned here, while the PanelEngine belongs to the engine as its QObject child;
    // the pointer to it is therefore a guarded one that turns null when the child is deleted.
    std::unique_ptr<kit::QtWindowService> windows;
    QPointer<PanelEngine> engine;
};

} // namespace

PanelEngine::PanelEngine(kit::BinaryMessenger* messenger, kit::WindowService* windows, kit::Scheduler* scheduler,
                         QObject* parent)
    : QObject(parent),
      m_channel(kPanelChannel, messenger),
      m_windows(windows),
      m_scheduler(scheduler ? scheduler : &kit::systemScheduler())
{
    // The signal carries a window id, and other windows' ids are ignored. Before "init" m_window
    // is empty, so no id matches.
    if (m_windows)
        connect(m_windows, &kit::WindowService::blurred, this, [this](qint64 id) {
            if (m_window && *m_window == id)
                hide();
        });
}

PanelEngine::~PanelEngine()
{
    // Both the handler and a waiting opacity timer would otherwise still be registered with
    // objects that can outlive this one.
    m_channel.setMethodCallHandler({});
    if (m_opaqueTimer)
        m_scheduler->cancel(m_opaqueTimer);
}

void PanelEngine::start(QWidget* rootView)
{
    m_rootView = rootView;
    QPointer<PanelEngine> self = this;
    m_channel.setMethodCallHandler([self](kit::MethodCall call) -> QCoro::Task<QVariant> {
        if (!self)
            co_return {};
        co_return co_await self->handle(std::move(call));
    });
    startupLog(QString::fromUtf8("面板引擎：通道已注册"));
    // The panel's window stays hidden until the first "toggle", so Qt draws nothing yet: the first frame is
    // the root view built, polished and laid out, which is done on the next turn of the event loop.
    QPointer<QWidget> root = rootView;
    QTimer::singleShot(0, this, [self, root] {
        if (!self)
            return;
        if (root) {
            root->ensurePolished();
            if (root->layout())
                root->layout()->activate();
        }
        startupLog(QString::fromUtf8("面板引擎：首帧，通知主引擎"));
        // The coroutine takes the engine as a parameter and captures nothing: parameters are
        // copied into the coroutine's frame, while captures would die with this temporary lambda
        // at the first suspension.
        kit::spawn([](PanelEngine* engine) -> QCoro::Task<> {
            const QString method = QStringLiteral("ready");
            co_await engine->m_channel.invokeMethod(method);
        }(self));
    });
}

// Answers an empty value for every call it completes, and for a method name it does not know. Only
// "init" reports an error, when its id names no existing window.
QCoro::Task<QVariant> PanelEngine::handle(kit::MethodCall call)
{
    const QString& method = call.method;
    if (method == QLatin1String("init")) {
        startupLog(QString::fromUtf8("面板引擎：收到初始化"));
        const qint64 id = call.arguments.toLongLong();
        if (!m_windows || !m_windows->exists(id))
            throw kit::PlatformException(QStringLiteral("no_window"), QStringLiteral("no window with the id ") + QString::number(id));
        // Assigned after the check, so a refused "init" leaves an earlier window in use.
        m_window = id;
        m_windows->configurePanel(id, kit::PanelWindowOptions{});
        startupLog(QString::fromUtf8("面板引擎：窗口已配置"));
    } else if (method == QLatin1String("toggle")) {
        toggle();
    } else if (method == QLatin1String("appearance")) {
        // Stored before the signal, because PanelRoot reads appearance() again in its slot.
        m_appearance = PanelAppearance::fromMap(call.arguments);
        Q_EMIT appearanceChanged();
    }
    co_return {};
}

bool PanelEngine::isVisible() const
{
    return m_window && m_windows && m_windows->isVisible(*m_window);
}

void PanelEngine::hide()
{
    if (isVisible())
        m_windows->hide(*m_window);
}

void PanelEngine::toggle()
{
    if (!m_window || !m_windows)
        return;
    if (isVisible())
        hide();
    else
        show();
}

// Called from toggle alone, which has checked that the window id and the service are there; both
// are used here without another check.
void PanelEngine::show()
{
    const qint64 id = *m_window;
    // Placed while still hidden, so the window does not jump after appearing. Without bounds it
    // keeps its last position.
    if (const std::optional<QRect> bounds = panelBounds(*m_windows))
        m_windows->setBounds(id, *bounds);
    // Must come before show, or the unfinished first frame would be visible.
    m_windows->setOpacity(id, 0);
    m_windows->show(id);
    // Raised before the signal, so a receiver that reads shown() gets the new number.
    ++m_shown;
    Q_EMIT shownChanged();
    // The window turns opaque one frame and 16 ms after it is shown, so its first frame is never seen half
    // drawn; a window hidden meanwhile stays transparent until its next show.
    if (m_opaqueTimer)
        m_scheduler->cancel(m_opaqueTimer);
    QWidget* widget = m_rootView;
    QPointer<PanelEngine> self = this;
    const auto afterFrame = [self, id] {
        if (!self)
            return;
        self->m_opaqueTimer = self->m_scheduler->start(16, [self, id] {
            if (!self)
                return;
            // The timer has fired; zero tells the next show and the destructor that there is
            // nothing to cancel.
            self->m_opaqueTimer = 0;
            if (self->m_windows && self->m_windows->isVisible(id))
                self->m_windows->setOpacity(id, 1);
        });
    };
    // A root view that is gone or not visible may get no paint to wait for, so the 16 ms delay
    // then starts at once.
    if (widget && widget->isVisible())
        afterNextPaint(widget, afterFrame);
    else
        afterFrame();
}

// Sends the query as a bare string and turns each item of the answered list into a hit, in the
// order received.
QCoro::Task<QList<PanelHit>> PanelEngine::search(QString query)
{
    const QString method = QStringLiteral("search");
    const QVariant argument = query;
    const QVariant answer = co_await m_channel.invokeMethod(method, argument);
    QList<PanelHit> hits;
    for (const QVariant& item : listOf(answer))
        hits.append(PanelHit::fromMap(item));
    co_return hits;
}

QCoro::Task<QList<PanelMatch>> PanelEngine::matches(QString pageId, QString query)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("pageId"), pageId);
    arguments.insert(QStringLiteral("query"), query);
    const QString method = QStringLiteral("matches");
    const QVariant argument = arguments;
    const QVariant answer = co_await m_channel.invokeMethod(method, argument);
    QList<PanelMatch> found;
    for (const QVariant& item : listOf(answer))
        found.append(PanelMatch::fromMap(item));
    co_return found;
}

// The argument has two shapes: the bare page id when no place is given, else a map that adds the
// match's line, column and length.
QCoro::Task<> PanelEngine::open(QString pageId, std::optional<PanelMatch> match)
{
    const QString method = QStringLiteral("open");
    if (!match) {
        const QVariant argument = pageId;
        co_await m_channel.invokeMethod(method, argument);
        co_return;
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("pageId"), pageId);
    arguments.insert(QStringLiteral("line"), match->line);
    arguments.insert(QStringLiteral("column"), match->column);
    arguments.insert(QStringLiteral("length"), match->length);
    const QVariant argument = arguments;
    co_await m_channel.invokeMethod(method, argument);
}

QCoro::Task<> PanelEngine::create(QString title)
{
    const QString method = QStringLiteral("create");
    const QVariant argument = title;
    co_await m_channel.invokeMethod(method, argument);
}

QCoro::Task<std::optional<QString>> PanelEngine::capture(QString text, std::optional<QString> folder)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("text"), text);
    // The key is present even without a folder, then with an invalid value; a folder of "" (the
    // root) stays distinct from none.
    arguments.insert(QStringLiteral("folder"), folder ? QVariant(*folder) : QVariant());
    const QString method = QStringLiteral("capture");
    const QVariant argument = arguments;
    const QVariant answer = co_await m_channel.invokeMethod(method, argument);
    // Anything but a string means no result, whereas an empty string is passed on as an answer.
    if (answer.userType() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<std::pair<QStringList, QString>> PanelEngine::folders()
{
    const QString method = QStringLiteral("folders");
    const QVariant reply = co_await m_channel.invokeMethod(method);
    // A reply that is no map converts to an empty one, which gives an empty folder list and "" for
    // the inbox.
    const QVariantMap answer = reply.toMap();
    QStringList list;
    for (const QVariant& item : listOf(answer.value(QStringLiteral("folders"))))
        list.append(item.toString());
    co_return std::make_pair(list, answer.value(QStringLiteral("inbox")).toString());
}

// The order matters: the service exists before the PanelEngine that connects to it, the data
// folder is set before PanelRoot builds its view, and the root view is handed over before start
// uses it.
void runPanel(kit::Engine& engine, const QString& appDataDir)
{
    PanelEngineState& state = engine.state<PanelEngineState>();
    state.windows = std::make_unique<kit::QtWindowService>();
    kit::BinaryMessenger* messenger = engine.messengerTo(engine.creatorId());
    auto* panel = new PanelEngine(messenger, state.windows.get(), nullptr, &engine);
    panel->setAppDataDir(appDataDir);
    state.engine = panel;
    startupLog(QString::fromUtf8("面板引擎：runApp"));
    auto* root = new PanelRoot(*panel);
    engine.setRootView(root);
    panel->start(root);
}

} // namespace velumo
