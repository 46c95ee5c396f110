#include "ui/app/menu_commands.h"

#include "domain/library_model.h"
#include "kit/async/spawn.h"
#include "ui/actions/actions.h"
#include "ui/actions/app_actions.h"
#include "ui/workspace/workspace_controller.h"

namespace velumo::menu {

void newPage(QWidget* context, WorkspaceController& controller)
{
    kit::spawn(velumo::newPage(context, controller));
}

void newFolder(QWidget* context, WorkspaceController& controller, const QString& parent)
{
    kit::spawn(velumo::newFolder(context, controller, parent));
}

void newLibraryDialog(QWidget* context, WorkspaceController& controller)
{
    kit::spawn(velumo::newLibraryDialog(context, controller));
}

void openLibraryDialog(QWidget* context, WorkspaceController& controller)
{
    kit::spawn(velumo::openLibraryDialog(context, controller));
}

void showImportDialog(QWidget* context, WorkspaceController& controller)
{
    if (const auto& show = screenSlots().showImportDialog)
        kit::spawn(show(context, controller));
}

void runShareAction(QWidget* context, WorkspaceController& controller, const PageMeta& page, const QString& action)
{
    if (const auto& run = screenSlots().runShareAction)
        kit::spawn(run(context, controller, page, action));
}

void checkForUpdates(QWidget* context)
{
    kit::spawn(velumo::checkForUpdates(context));
}

void openFeedbackPage(const QString& locale)
{
    velumo::openFeedbackPage(locale);
}

std::optional<QString> quickPanelHotkeyLabel(WorkspaceController&)
{
    return std::nullopt;
}

void toggleQuickPanel(WorkspaceController&) {}

void changeQuickPanelShortcut(QWidget*, WorkspaceController&) {}

} // namespace velumo::menu
