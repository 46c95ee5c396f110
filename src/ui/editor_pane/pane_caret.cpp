// The editor pane's caret placement: a pending page jump, a request for the caret, and the caret carried
// over from the other editor on a view-mode switch.
#include "ui/editor_pane/editor_pane.h"

#include "ui/editor/editor_controller.h"
#include "ui/editor/page_document.h"
#include "ui/editor_pane/editor_pane_p.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "workspace/workspace_controller.h"

#include <QTimer>

namespace velumo {

// Requests made within one event-loop turn end in a single applyJump. The flag is cleared before
// the call, so a request raised while the jump is applied gets a turn of its own.
void EditorPane::scheduleJump()
{
    if (m_jumpScheduled)
        return;
    m_jumpScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_jumpScheduled = false;
        applyJump();
    });
}

void EditorPane::applyJump()
{
    // Checked before takeJump, so that a jump is not taken while there is no loaded document to
    // show it in.
    if (!m_current || !m_current->loaded())
        return;
    const std::optional<PageJump> jump = m_controller.takeJump(m_current->pageId());
    if (!jump)
        return;
    if (auto* source = qobject_cast<PageDocument*>(m_current.data())) {
        if (source->controller())
            source->controller()->selectAt(jump->line, jump->column, jump->length);
        return;
    }
    if (richEditorSlot().jumpTo) {
        // The document may be replaced or deleted before the next turn: the weak pointers and the
        // comparison with m_current drop a jump meant for it.
        QPointer<EditingDoc> document(m_current);
        QPointer<EditorPane> self(this);
        // The rich-text editor lays the page out first.
        QTimer::singleShot(0, this, [self, document, jump = *jump] {
            if (self && document && document == self->m_current)
                richEditorSlot().jumpTo(document, jump);
        });
    }
}

void EditorPane::applyCaret()
{
    // takeCaret comes last in the condition: without an editor, or once the controller has moved
    // to another page, the request is not taken.
    if (m_editor && m_controller.pageId() == m_current->pageId() && m_controller.takeCaret(m_current->pageId()))
        m_editor->setFocus(Qt::OtherFocusReason);
}

std::optional<int> EditorPane::caretOffset(EditingDoc* document) const
{
    if (isRich(document))
        return richEditorSlot().caretOffset ? richEditorSlot().caretOffset(document) : std::nullopt;
    const auto* source = qobject_cast<PageDocument*>(document);
    if (!source || !source->controller())
        return std::nullopt;
    const kit::codeedit::LineEditingController& lines = source->controller()->codeController();
    const kit::codeedit::TextSelection& selection = lines.selection();
    int offset = 0;
    for (int line = 0; line < selection.extentLine && line < lines.lineCount(); ++line)
        offset += int(lines.lines().at(line).size()) + 1;
    return offset + selection.extentOffset;
}

void EditorPane::applyModeCaret()
{
    if (!m_modeCaret || !m_editor || m_modeCaret->pageId != m_current->pageId())
        return;
    // Cleared as it is read, so a carried caret is applied once; the returns above leave it in
    // place for a later call.
    const int offset = std::exchange(m_modeCaret, std::nullopt)->offset;
    if (auto* source = qobject_cast<PageDocument*>(m_current.data())) {
        if (!source->controller())
            return;
        const QStringList& lines = source->controller()->codeController().lines();
        int line = 0;
        int column = offset;
        while (line + 1 < lines.size() && column > lines.at(line).size()) {
            column -= int(lines.at(line).size()) + 1;
            ++line;
        }
        source->controller()->selectAt(line, column, 0);
        return;
    }
    if (!richEditorSlot().placeCaret)
        return;
    QPointer<EditingDoc> document(m_current);
    QPointer<EditorPane> self(this);
    // The rich-text editor lays the page out first.
    QTimer::singleShot(0, this, [self, document, offset] {
        if (self && document && document == self->m_current)
            richEditorSlot().placeCaret(document, offset);
    });
}

} // namespace velumo
