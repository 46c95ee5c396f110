#pragma once
// The effects of the menu items that other screens and services provide. The menu bar calls only these;
// each forwards with one line to the screen, dialog or service that does the work, and does nothing while
// that does not exist yet. `context` is a widget inside the main window (dialogs open from it). None of
// them throws: actions are started with startAction, so a failure they let through becomes the controller's
// last error (the error banner or the welcome page shows it).

#include <QString>
#include <optional>

class QWidget;

namespace velumo {

class PageMeta;
class WorkspaceController;

namespace menu {

// File menu.
void newPage(QWidget* context, WorkspaceController& controller);
void newFolder(QWidget* context, WorkspaceController& controller, const QString& parent);
void newLibraryDialog(QWidget* context, WorkspaceController& controller);
void openLibraryDialog(QWidget* context, WorkspaceController& controller);
void showImportDialog(QWidget* context, WorkspaceController& controller);
// `action` is "pdf" or "print".
void runShareAction(QWidget* context, WorkspaceController& controller, const PageMeta& page, const QString& action);

// Application and Help menus.
void checkForUpdates(QWidget* context);
// `locale` is "en" or "zh".
void openFeedbackPage(const QString& locale);

// The quick panel, through its main-side service of the controller's engine: the hotkey label while the
// service runs (none otherwise), showing or hiding the panel, and changing its hotkey with the dialog.
std::optional<QString> quickPanelHotkeyLabel(WorkspaceController& controller);
void toggleQuickPanel(WorkspaceController& controller);
void changeQuickPanelShortcut(QWidget* context, WorkspaceController& controller);

} // namespace menu
} // namespace velumo
