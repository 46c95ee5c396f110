#pragma once
// The quick panel started as the application starts it after its first frame, for the benchmarks that drive
// it: the engine service runs the panel in the engine the panel's service asks for, with the real window
// service and a hand-driven hotkey.

#include "kit/async/spawn.h"
#include "kit/engines/engine_service.h"
#include "kit/hotkey/global_hotkeys.h"
#include "kit/windows/window_service.h"
#include "quickpanel/quick_panel_service.h"
#include "ui/quickpanel/panel_engine.h"
#include "workspace/workspace_controller.h"

#include <QCoreApplication>
#include <QWidget>
#include <memory>

namespace velumo::bench {

// The engines' entry: the panel's engine runs the panel; the main engine's view is the benchmark's own.
inline QCoro::Task<> runBenchEngine(kit::Engine& engine)
{
    if (engine.argument() == QLatin1String("panel"))
        runPanel(engine);
    co_return;
}

// Every engine's window titled as the program titles the panel's, which the window service finds it by.
inline void titleEngineWindow(kit::Engine& engine)
{
    engine.window()->setWindowTitle(QuickPanelService::kWindowTitle);
}

struct PanelStart {
    kit::Engine* engine = nullptr; // the panel's engine, made when the service asks for it
    QuickPanelService* service = nullptr;

    // Starts the panel's service for the controller and runs the event loop until it has started (fatal when
    // it did not). The service outlives this object (the controller owns it), so it owns its window and hotkey
    // services.
    PanelStart(WorkspaceController& controller, kit::EngineService& engines, kit::Engine& mainEngine)
    {
        auto windows = std::make_shared<kit::QtWindowService>();
        auto hotkeys = std::make_shared<kit::FakeHotkeys>();
        QuickPanelService::Platform platform;
        platform.createPanelEngine = [this, &engines, &mainEngine]() -> kit::BinaryMessenger* {
            engine = &engines.createEngine(mainEngine, QStringLiteral("panel"));
            return mainEngine.messengerTo(engine->id());
        };
        platform.windows = windows.get();
        platform.hotkeys = hotkeys.get();
        platform.owned = {windows, hotkeys};
        bool started = false;
        kit::spawn([](WorkspaceController& controller, QuickPanelService::Platform platform, bool& started) -> QCoro::Task<> {
            co_await QuickPanelService::start(controller, std::move(platform));
            started = true;
        }(controller, std::move(platform), started));
        while (!started)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        service = QuickPanelService::instance(controller);
        if (!service)
            qFatal("the quick panel did not start");
    }
    PanelStart(const PanelStart&) = delete;
    PanelStart& operator=(const PanelStart&) = delete;
};

} // namespace velumo::bench
