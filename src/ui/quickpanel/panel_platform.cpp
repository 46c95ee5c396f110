/*
 * Fills a platform record with two callbacks and two services. The callbacks keep a guarded
 * pointer to the controller's engine and test it at each call, so they may run after the engine is
 * gone.
 */
#include "ui/quickpanel/panel_platform.h"

#include "kit/engines/engine.h"
#include "kit/engines/engine_service.h"
#include "kit/hotkey/x11_hotkeys.h"
#include "kit/windows/window_service.h"
#include "platform/platform_services.h"
#include "ui/widgets/engine_services.h"
#include "workspace/workspace_controller.h"

#include <QWidget>

namespace velumo {

QuickPanelService::Platform realPanelPlatform(WorkspaceController& controller)
{
    QuickPanelService::Platform platform;
    QPointer<kit::Engine> engine = kit::Engine::of(&controller);
    platform.createPanelEngine = [engine]() -> kit::BinaryMessenger* {
        kit::EngineService* service = engine ? kit::EngineService::of(*engine) : nullptr;
        if (!service)
            return nullptr;
        kit::Engine& panel = service->createEngine(*engine, QStringLiteral("panel"));
        // The messenger is this engine's end of the link to the new engine, not the panel's own
        // end.
        return engine->messengerTo(panel.id());
    };
    auto windows = std::make_shared<kit::QtWindowService>();
    auto hotkeys = std::make_shared<kit::X11Hotkeys>();
    platform.windows = windows.get();
    platform.hotkeys = hotkeys.get();
    // The two pointers above are raw; these shared owners keep their objects alive as long as a
    // copy of the platform exists.
    platform.owned = {windows, hotkeys};
    platform.activateMain = [engine]() -> QCoro::Task<> {
        if (!engine || !engine->window())
            co_return;
        const kit::MethodChannel& channel = platformOf(engine->window()).channel();
        const QString method = QStringLiteral("activate");
        co_await channel.invokeMethod(method);
    };
    return platform;
}

} // namespace velumo
