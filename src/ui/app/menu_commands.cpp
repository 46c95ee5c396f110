/*
 * Turns menu choices into calls of the actions, dialogs and services behind them. Work that
 * belongs to the controller goes through startAction, while the update check and the quick panel's
 * tasks are started with kit::spawn. Screens reached through screenSlots and the quick panel
 * service are looked up at each call, so a command whose target is absent does nothing.
 */
#include "ui/app/menu_commands.h"

#include "domain/library_model.h"
#include "kit/async/spawn.h"
#include "quickpanel/quick_panel_service.h"
#include "ui/actions/actions.h"
#include "ui/actions/app_actions.h"
#include "ui/quickpanel/hotkey_dialog.h"
#include "workspace/workspace_controller.h"

#include <QWidget>

namespace velumo::menu {

void newPage(QWidget* context, WorkspaceController& controller)
{
    // The velumo:: prefix is needed: inside this namespace the bare name would find this function
    // itself.
    startAction(controller, velumo::newPage(context, controller));
}

void newFolder(QWidget* context, WorkspaceController& controller, const QString& parent)
{
    startAction(controller, velumo::newFolder(context, controller, parent));
}

void newLibraryDialog(QWidget* context, WorkspaceController& controller)
{
    startAction(controller, velumo::newLibraryDialog(context, controller));
}

void openLibraryDialog(QWidget* context, WorkspaceController& controller)
{
    startAction(controller, velumo::openLibraryDialog(context, controller));
}

void showImportDialog(QWidget* context, WorkspaceController& controller)
{
    if (const auto& show = screenSlots().showImportDialog)
        startAction(controller, show(context, controller));
}

void runShareAction(QWidget* context, WorkspaceController& controller, const PageMeta& page, const QString& action)
{
    if (const auto& run = screenSlots().runShareAction)
        startAction(controller, run(context, controller, page, action));
}

void checkForUpdates(QWidget* context)
{
    kit::spawn(velumo::checkForUpdates(context));
}

void openFeedbackPage(const QString& locale)
{
    velumo::openFeedbackPage(locale);
}

std::optional<QString> quickPanelHotkeyLabel(WorkspaceController& controller)
{
    // No service gives no label, and the View menu then leaves out both quick panel items.
    QuickPanelService* service = QuickPanelService::instance(controller);
    if (!service)
        return std::nullopt;
    return hotkeyLabel(service->hotkey());
}

void toggleQuickPanel(WorkspaceController& controller)
{
    if (QuickPanelService* service = QuickPanelService::instance(controller))
        kit::spawn(service->toggle());
}

void changeQuickPanelShortcut(QWidget* context, WorkspaceController& controller)
{
    QPointer<QuickPanelService> service = QuickPanelService::instance(controller);
    if (!service)
        return;
    // The pointers are passed as parameters, not captured: parameters are copied into the
    // coroutine's frame, whereas the lambda object is gone once this statement ends, with the
    // dialog still open.
    kit::spawn([](QPointer<QuickPanelService> service, QPointer<QWidget> context) -> QCoro::Task<> {
        // A QCoro task runs at once up to its first co_await, so the service checked above still
        // exists here.
        const Hotkey current = service->hotkey();
        const std::function<QCoro::Task<>()> resume = [service]() -> QCoro::Task<> {
            if (service)
                co_await service->resumeHotkey();
        };
        const std::function<QCoro::Task<>()> suspend = [service]() -> QCoro::Task<> {
            if (service)
                co_await service->suspendHotkey();
        };
        // Both callbacks have the same type, so exchanging them in this call would still compile.
        const HotkeyDialogResult result = co_await showHotkeyDialog(context, current, resume, suspend);
        // The service can go while the dialog is open, so it is tested again; a dialog that ends
        // without a hotkey changes nothing.
        if (result && service)
            co_await service->changeHotkey(*result);
    }(service, context));
}

} // namespace velumo::menu
