#pragma once
// The panes of the workspace that other screens provide: the editor pane, and the trash list, trashed
// folder column and trash preview shown while the trash is selected. Each function makes its pane with the
// controller and the parent it lives in; the screen that provides a pane replaces the one line that makes
// it here. Until then an empty placeholder with the pane's key ("editorPane", "trashList",
// "trashFolderColumn", "trashPreview") stands in its place.
//
// The workspace page places the panes and sets their widths: the trash list takes the list's width, the
// folder column its own width (its fixed width, else its size hint), the editor pane and the preview what
// remains. A pane keeps itself up to date: it listens to WorkspaceController::changed (coalesced to one sync
// per event-loop turn) and re-reads the controller. The editor pane lives as long as the workspace page
// (one library session); the three trash panes are made when the trash layout is first shown, and the
// folder column again for every trashed folder that is selected. UI thread only.

class QWidget;

namespace velumo {

class WorkspaceController;

QWidget* createEditorPane(WorkspaceController& controller, QWidget* parent);
QWidget* createTrashList(WorkspaceController& controller, QWidget* parent);
QWidget* createTrashFolderColumn(WorkspaceController& controller, QWidget* parent);
QWidget* createTrashPreview(WorkspaceController& controller, QWidget* parent);

} // namespace velumo
