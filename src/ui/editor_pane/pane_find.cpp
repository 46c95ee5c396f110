// The editor pane's find: one find target for the editor shown, run by the controller's find keys.
#include "ui/editor_pane/editor_pane.h"

#include "ui/editor/page_document.h"
#include "ui/editor/source_find.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "workspace/workspace_controller.h"

namespace velumo {

void EditorPane::disposeFind()
{
    if (!m_find)
        return;
    // The controller lets go of the find keys first, and the members are emptied before dispose,
    // so that nothing reached from there finds a target half taken down.
    m_controller.setFind(std::nullopt);
    FindTarget* find = m_find.data();
    m_find = nullptr;
    m_findFor = nullptr;
    find->dispose();
    find->deleteLater();
}

void EditorPane::ensureFind()
{
    const void* editorObject = nullptr;
    auto* page = qobject_cast<PageDocument*>(m_current.data());
    if (page)
        editorObject = page->controller();
    else if (m_current && richEditorSlot().editorObject)
        editorObject = richEditorSlot().editorObject(m_current);
    if (!editorObject) {
        disposeFind();
        return;
    }
    // The target is tied to the editor object, not to the document: the same object keeps its
    // target, while a new one under the same document gets a new target.
    if (m_find && m_findFor == editorObject)
        return;
    disposeFind();
    FindTarget* find = nullptr;
    if (page)
        find = new SourceFind(page->controller()->codeController(), this);
    else if (richEditorSlot().makeFind)
        find = richEditorSlot().makeFind(m_current, this);
    if (!find)
        return;
    m_find = find;
    m_findFor = editorObject;
    // The controller holds these functions, so they watch the target weakly and do nothing once it
    // is deleted.
    QPointer<FindTarget> target(find);
    m_controller.setFind(FindKeys{
        [target] { if (target) target->activate(); },
        [target] { if (target) target->next(); },
        [target] { if (target) target->previous(); },
    });
}

} // namespace velumo
