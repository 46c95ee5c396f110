#include "ui/app/menu_commands.h"

#include "domain/library_model.h"
#include "ui/workspace/workspace_controller.h"

namespace velumo::menu {

void newPage(QWidget*, WorkspaceController&) {}

void newFolder(QWidget*, WorkspaceController&, const QString&) {}

void newLibraryDialog(QWidget*, WorkspaceController&) {}

void openLibraryDialog(QWidget*, WorkspaceController&) {}

void showImportDialog(QWidget*, WorkspaceController&) {}

void runShareAction(QWidget*, WorkspaceController&, const PageMeta&, const QString&) {}

void checkForUpdates(QWidget*) {}

void openFeedbackPage(const QString&) {}

std::optional<QString> quickPanelHotkeyLabel(WorkspaceController&)
{
    return std::nullopt;
}

void toggleQuickPanel(WorkspaceController&) {}

void changeQuickPanelShortcut(QWidget*, WorkspaceController&) {}

} // namespace velumo::menu
