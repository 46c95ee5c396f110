#pragma once
// The quick panel's main side over a real controller and library: a host to call directly, and a running
// service whose panel engine is either real (the panel engine's entry in a second engine, tapped so that
// every message on "velumo/panel" is written to a transcript) or a scripted stand-in.

#include "kit/async/manual_scheduler.h"
#include "kit/async/spawn.h"
#include "kit/engines/engine_service.h"
#include "support/fake_window_service.h"
#include "kit/windows/window_service.h"
#include "quickpanel/quick_panel_service.h"
#include "ui/quickpanel/panel_engine.h"
#include "workspace/controller_fixture.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QWidget>

namespace velumo::test {

// A compact JSON form of a channel value for transcripts.
inline QString jsonOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Sits between the service and the panel engine, forwarding each message and writing one line for it:
// "main→panel METHOD ARGS" or "panel→main METHOD ARGS".
class ChannelTap {
public:
    // `mainEnd`: the main engine's end of its link to the panel engine.
    explicit ChannelTap(kit::BinaryMessenger* mainEnd) : m_mainEnd(mainEnd)
    {
        kit::BinaryMessenger::link(m_serviceEnd, m_tapEnd);
        m_tapEnd.setMessageHandler(kPanelChannel, [this](QByteArray message) { return forward(true, message); });
        m_mainEnd->setMessageHandler(kPanelChannel, [this](QByteArray message) { return forward(false, message); });
    }

    // The end the service uses.
    kit::BinaryMessenger* serviceEnd() { return &m_serviceEnd; }
    QStringList lines;

private:
    QCoro::Task<kit::BinaryMessenger::Reply> forward(bool toPanel, QByteArray message)
    {
        const QCborMap call = QCborValue::fromCbor(message).toMap();
        lines << QStringLiteral("%1 %2 %3")
                     .arg(toPanel ? QStringLiteral("main→panel") : QStringLiteral("panel→main"),
                          call.value(QStringLiteral("method")).toString(),
                          jsonOf(call.value(QStringLiteral("args")).toVariant()));
        kit::BinaryMessenger* to = toPanel ? m_mainEnd : &m_tapEnd;
        co_return co_await to->send(kPanelChannel, message);
    }

    kit::BinaryMessenger* m_mainEnd;
    kit::BinaryMessenger m_serviceEnd;
    kit::BinaryMessenger m_tapEnd;
};

struct PanelFixture : ControllerFixture {
    QWidget mainWindow;
    std::unique_ptr<kit::EngineService> engines;
    kit::Engine* mainEngine = nullptr;
    kit::Engine* panelEngine = nullptr;
    std::unique_ptr<ChannelTap> tap;
    kit::QtWindowService windows;
    kit::FakeHotkeys hotkeys;
    QStringList activated;
    bool startDone = false;

    PanelFixture()
    {
        engines = std::make_unique<kit::EngineService>([](kit::Engine& engine) -> QCoro::Task<> {
            if (engine.argument() == QLatin1String("panel"))
                runPanel(engine);
            co_return;
        });
        engines->setWindowCreatedCallback([](kit::Engine& engine) {
            engine.window()->setWindowTitle(QuickPanelService::kWindowTitle);
            engine.window()->setAttribute(Qt::WA_TranslucentBackground);
        });
        mainEngine = &engines->startMain(&mainWindow);
    }

    ~PanelFixture() override
    {
        if (controller && controller->session())
            kit::waitFor(controller->closeLibrary(false));
        controller.reset();
        tap.reset();
        engines.reset();
    }

    // The platform with the real panel engine in a second engine of this process.
    QuickPanelService::Platform realPlatform()
    {
        QuickPanelService::Platform platform;
        platform.createPanelEngine = [this]() -> kit::BinaryMessenger* {
            panelEngine = &engines->createEngine(*mainEngine, QStringLiteral("panel"));
            tap = std::make_unique<ChannelTap>(mainEngine->messengerTo(panelEngine->id()));
            return tap->serviceEnd();
        };
        platform.windows = &windows;
        platform.hotkeys = &hotkeys;
        platform.activateMain = [this]() -> QCoro::Task<> {
            activated << QStringLiteral("activate");
            co_return;
        };
        return platform;
    }

    void start(QuickPanelService::Platform platform)
    {
        kit::spawn([](PanelFixture* self, QuickPanelService::Platform platform) -> QCoro::Task<> {
            co_await QuickPanelService::start(*self->controller, std::move(platform));
            self->startDone = true;
        }(this, std::move(platform)));
    }

    QuickPanelService* service() const { return QuickPanelService::instance(*controller); }

    PanelEngine* panel() const
    {
        return panelEngine ? panelEngine->findChild<PanelEngine*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

    QWidget* panelWindow() const { return panelEngine ? panelEngine->window() : nullptr; }
};

} // namespace velumo::test
