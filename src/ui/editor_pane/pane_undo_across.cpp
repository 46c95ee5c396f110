// The editor pane's undo across view modes: the previous document's last change, offered in the other
// editor while both documents still hold the same text.
#include "ui/editor_pane/editor_pane.h"

#include "l10n/l.h"
#include "ui/editor/editing_doc.h"
#include "ui/editor/source_toolbars.h"
#include "ui/editor/undo_labels.h"
#include "ui/editor_pane/editor_pane_p.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "workspace/workspace_controller.h"

#include <QTimer>

namespace velumo {

void EditorPane::updateUndoAcross()
{
    // The first save after a mode switch takes the offer away. A menu or popup may be open meanwhile, or the
    // find box may have just taken the keys: the editors and toolbars stay and only learn the news.
    const std::optional<UndoAcross> across = undoAcross();
    if (across.has_value() == m_undoOffered)
        return;
    m_undoOffered = across.has_value();
    if (m_sourceToolbar)
        m_sourceToolbar->setUndoAcross(across);
    if (m_areaKey && m_areaKey->rich && m_editor && richEditorSlot().setUndoAcross)
        richEditorSlot().setUndoAcross(m_editor, across);
}

std::optional<UndoAcross> EditorPane::undoAcross() const
{
    if (!m_current || !m_previous || m_current->pageId() != m_previous->pageId())
        return std::nullopt;
    if (m_current->readOnly() || m_controller.locked() || !m_previous->canUndo())
        return std::nullopt;
    if (m_current->saveState() == SaveState::saved && m_current->savedHash() != m_previous->savedHash())
        return std::nullopt;
    QPointer<EditorPane> self(const_cast<EditorPane*>(this));
    UndoAcross undo;
    // Deferred by one turn: the action rebuilds the editor area, whose key or button handler calls it.
    undo.action = [self] {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->doUndoAcross();
        });
    };
    undo.label = [self]() -> QString {
        if (!self || !self->m_previous)
            return {};
        const L& l = L::of(*self);
        const QString mode = isRich(self->m_previous) ? l.modeEdit() : l.modeSource();
        return l.undoAcrossLabel(mode, describeChange(l, self->m_previous->undoChange()));
    };
    return undo;
}

void EditorPane::doUndoAcross()
{
    if (!m_current || !m_previous || m_current->pageId() != m_previous->pageId())
        return;
    m_current->save();
    if (!matchesDisk(*m_previous, m_controller))
        return;
    disposeFind();
    m_areaKey.reset();
    buildArea();
    std::swap(m_current, m_previous);
    EditingDoc* restored = m_current;
    // The mode follows the restored document; the sync it causes keeps both documents.
    m_controller.setMode(isRich(restored) ? ViewMode::edit : ViewMode::source);
    restored->undo();
    refresh();
}

} // namespace velumo
