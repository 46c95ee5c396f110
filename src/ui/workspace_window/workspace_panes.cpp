/*
 * Ties each factory function to a concrete pane class, so that callers handle plain QWidget
 * pointers and need none of the pane headers. The caller's controller and parent are handed on
 * unchanged; placing and showing a pane is left to the caller.
 */
#include "ui/workspace_window/workspace_panes.h"

#include "ui/editor_pane/editor_pane.h"
#include "ui/trash/trash_folder_column.h"
#include "ui/trash/trash_list.h"
#include "ui/trash/trash_preview.h"

#include <QWidget>

namespace velumo {

QWidget* createEditorPane(WorkspaceController& controller, QWidget* parent)
{
    return new EditorPane(controller, parent);
}

QWidget* createTrashList(WorkspaceController& controller, QWidget* parent)
{
    return new TrashList(controller, parent);
}

QWidget* createTrashFolderColumn(WorkspaceController& controller, QWidget* parent)
{
    return new TrashFolderColumn(controller, parent);
}

QWidget* createTrashPreview(WorkspaceController& controller, QWidget* parent)
{
    return new TrashPreview(controller, parent);
}

} // namespace velumo
