/*
 * Connects start-up to screens and services that live in other folders. `installScreens` stores
 * functions in the shared slots, through which the rest of the program reaches its dialogs and the
 * rich editor. The other functions each start one service for a running engine or controller; the
 * updater and the status menu look up the window through the controller's engine first and start
 * nothing when there is none.
 */
#include "ui/app/startup_hooks.h"

#include "kit/engines/engine.h"
#include "quickpanel/quick_panel_service.h"
#include "ui/actions/actions.h"
#include "ui/actions/app_actions.h"
#include "ui/app/menu_commands.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "ui/editor_pane/share_menu.h"
#include "ui/import/import_dialog.h"
#include "ui/pickers/appearance_buttons.h"
#include "ui/quickpanel/panel_engine.h"
#include "ui/quickpanel/panel_platform.h"
#include "ui/views/view_dialog.h"
#include "ui/widgets/engine_services.h"
#include "ui/wysiwyg/rich_editor_area.h"
#include "workspace/workspace_controller.h"

#include <QWidget>

namespace velumo::startup {

namespace {

// Null when the controller belongs to no engine, so callers check the result before building
// anything on it.
QWidget* windowOf(WorkspaceController& controller)
{
    kit::Engine* engine = kit::Engine::of(&controller);
    return engine ? engine->window() : nullptr;
}

} // namespace

void installScreens()
{
    ScreenSlots& screens = screenSlots();
    screens.showViewDialog = showViewDialog;
    // The page is a by-value parameter, so it lives in the coroutine's frame until it is moved on;
    // `context` and `controller` are not copied and have to outlive the wait.
    screens.shareMenu = [](QWidget* context, WorkspaceController& controller, PageMeta page,
                           QPoint position) -> QCoro::Task<> {
        auto showing = shareMenu(context, controller, std::move(page), position);
        co_await std::move(showing);
    };
    screens.runShareAction = [](QWidget* context, WorkspaceController& controller, PageMeta page,
                                QString action) -> QCoro::Task<> {
        auto running = runShareAction(context, controller, std::move(page), std::move(action));
        co_await std::move(running);
    };
    screens.showImportDialog = showImportDialog;
    screens.appearanceButtons = [](WorkspaceController& controller) { return createAppearanceButtons(controller); };
    richEditorSlot() = richEditorFunctions();
}

void runPanel(kit::Engine& engine, const QString& appDataDir)
{
    // The `velumo::` qualifier is needed: a plain `runPanel` would find this function again and
    // recurse without end.
    velumo::runPanel(engine, appDataDir);
}

void startUpdater(WorkspaceController& controller)
{
    if (QWidget* window = windowOf(controller))
        new UpdateSchedule(window);
}

void startStatusMenu(WorkspaceController& controller)
{
    QWidget* window = windowOf(controller);
    if (!window)
        return;
    // Both callbacks hold the controller by reference and ask it afresh on each call, so the
    // controller has to outlive them.
    StatusMenu::Panel panel{[&controller] { return menu::quickPanelHotkeyLabel(controller); },
                            [&controller] { menu::toggleQuickPanel(controller); }};
    new StatusMenu(controller, platformOf(window), std::move(panel), &controller);
}

QCoro::Task<> startQuickPanel(WorkspaceController& controller)
{
    QuickPanelService::Platform platform = realPanelPlatform(controller);
    co_await QuickPanelService::start(controller, std::move(platform));
}

} // namespace velumo::startup
