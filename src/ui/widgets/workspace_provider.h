#pragma once
// How every screen of the main window reaches the WorkspaceController.
//
// Screens are constructed with the controller they show. Code that only has a widget (a dialog helper, a
// row deep inside a list, a shortcut handler) finds it with workspaceProvider(widget): the root view
// provides the controller once, on the root of its view tree, and every widget inside finds it through its
// parent widgets (dialogs opened with a parent inside the window included). UI thread only.

#include "l10n/failure.h"

class QWidget;

namespace velumo {

class WorkspaceController;

// Reading the provider outside every providing scope.
VELUMO_FAILURE(UnimplementedError);

// Makes `controller` (not owned; null removes it) the one that workspaceProvider finds from `scope` and
// every widget inside it.
void provideWorkspace(QWidget* scope, WorkspaceController* controller);

// The controller provided by the nearest providing ancestor of `context` (or `context` itself). Throws
// UnimplementedError msgNoWorkspaceProvider when there is none.
WorkspaceController& workspaceProvider(const QWidget* context);

// The same, null when there is none.
WorkspaceController* maybeWorkspace(const QWidget* context);

} // namespace velumo
