#pragma once
// The two screens the root view chooses between. Each comes from its own folder and is wired here with one
// line ("welcomePage", "workspacePage").
//
// A page is made with the controller and the parent it lives in, and keeps itself up to date: it listens to
// WorkspaceController::changed (coalesced to one sync per event-loop turn) and re-reads the controller.
// The root view makes a new workspace page for every library session, so opening another library discards
// all state of the previous page, and shows the welcome page while no library is open.

class QWidget;

namespace velumo {

class WorkspaceController;

QWidget* createWelcomePage(WorkspaceController& controller, QWidget* parent);
QWidget* createWorkspacePage(WorkspaceController& controller, QWidget* parent);

} // namespace velumo
