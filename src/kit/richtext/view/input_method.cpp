/*
 * Turns input-method events into document changes and a passing pre-edit text, and answers the
 * input method's questions about the caret and the text around it. Committed text goes through a
 * transaction on the state; text still being composed stays in m_preedit, outside the document.
 * One event can carry both, and the commit is applied first so that the new pre-edit starts at the
 * caret it leaves.
 */
#include "kit/richtext/view/input_method.h"

#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace velumo::kit::richtext {

// The new value is stored before the repaints are asked for. The node left and the node entered
// each need one; id 0 stands for no node.
void InputMethodHandler::setPreedit(std::optional<Preedit> preedit)
{
    const NodeId before = m_preedit ? m_preedit->node : 0;
    m_preedit = std::move(preedit);
    if (before)
        m_editor.repaintNode(before);
    if (m_preedit && m_preedit->node != before)
        m_editor.repaintNode(m_preedit->node);
}

void InputMethodHandler::reset()
{
    if (!m_preedit)
        return;
    // Cleared before the platform's input method is reset, so that whatever the reset sets off
    // finds no composition here.
    setPreedit(std::nullopt);
    QGuiApplication::inputMethod()->reset();
}

void InputMethodHandler::handle(QInputMethodEvent* event)
{
    EditorState& state = m_editor.state();
    if (!state.isEditable() || !state.selection()) {
        event->ignore();
        return;
    }
    event->accept();
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        // One transaction: the selection and the asked-for replacement go, the commit string comes in.
        const std::optional<Attributes> replaced = editing::replacedAttributes(state);
        Transaction transaction = state.transaction();
        Position at = editing::deleteRange(transaction, *state.selection());
        if (event->replacementLength() > 0) {
            const int length = textLength(*transaction.nodeAt(at.path));
            // The start is relative to the caret and may be negative: caret 5, start -3, length 3
            // deletes offsets 2 to 5. The clamps use the text as it is after the selection's
            // removal.
            const int from = std::clamp(at.offset + event->replacementStart(), 0, length);
            const int to = std::clamp(from + event->replacementLength(), from, length);
            transaction.deleteText(at.path, from, to - from);
            at.offset = from;
        }
        int caretOffset = 0;
        if (!commit.isEmpty()) {
            const Node* node = transaction.nodeAt(at.path);
            // typedText gives both the text to insert and the caret's offset in it. A commit that
            // replaces something goes in as it is, with the caret after it.
            const bool plainTyping = !replaced && event->replacementLength() == 0;
            const auto [typed, offset] = plainTyping ? editing::typedText(*node, at.offset, commit)
                                                     : std::pair<QString, int>(commit, int(commit.size()));
            transaction.insertText(at.path, at.offset, typed,
                                   replaced ? *replaced : editing::typingAttributes(state, *node, at.offset));
            caretOffset = offset;
        }
        transaction.setAfterSelection(Selection::collapsed({at.path, at.offset + caretOffset}));
        // Dropped before the change is applied, so that nothing the transaction sets off sees the
        // pre-edit beside the committed text.
        m_preedit.reset();
        state.apply(transaction);
    }

    const QString text = event->preeditString();
    if (text.isEmpty()) {
        setPreedit(std::nullopt);
        // After a commit m_preedit is already empty and setPreedit repaints nothing, hence the
        // update of the whole viewport.
        m_editor.viewport()->update();
        return;
    }
    // Composing removes the selection at once, ahead of any commit, which leaves a single caret to
    // anchor the pre-edit.
    if (!state.selection()->isCollapsed())
        editing::deleteSelection(state);
    const Position caret = state.selection()->start;
    const Node* node = state.document().nodeAt(caret.path);
    if (!node)
        return;
    Preedit preedit;
    preedit.node = node->id();
    preedit.offset = caret.offset;
    preedit.text = text;
    preedit.cursor = int(text.size());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preedit.cursor = std::clamp(attribute.start, 0, int(text.size()));
        preedit.attributes.append(attribute);
    }
    setPreedit(preedit);
}

QVariant InputMethodHandler::query(Qt::InputMethodQuery query) const
{
    const EditorState& state = m_editor.state();
    const auto& selection = state.selection();
    const Node* node = selection ? state.document().nodeAt(selection->end.path) : nullptr;
    switch (query) {
    case Qt::ImEnabled:
        return state.isEditable();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return m_editor.editorStyle().body.font;
    case Qt::ImCursorRectangle: {
        if (!selection)
            return QRect();
        const QList<QRectF> rects =
            const_cast<EditorWidget&>(m_editor).rangeRects(Selection::collapsed(selection->end));
        if (rects.isEmpty())
            return QRect();
        return rects.first().toAlignedRect().translated(m_editor.viewport()->pos());
    }
    case Qt::ImCursorPosition:
    case Qt::ImAbsolutePosition:
        // Both offsets count within the caret's node, matching the surrounding text, which is that
        // node's text alone.
        return selection ? selection->end.offset : 0;
    case Qt::ImAnchorPosition:
        // For a selection over several nodes the anchor equals the cursor, so the input method is
        // not given an offset into another node's text.
        return selection && selection->isSingleNode() ? selection->start.offset : (selection ? selection->end.offset : 0);
    case Qt::ImSurroundingText:
        return node ? node->delta().plainText() : QString();
    case Qt::ImCurrentSelection:
        if (node && selection->isSingleNode()) {
            // A selection may run backwards: start 7 and end 3 become 3 and 7, so mid takes 4
            // characters from offset 3.
            const Selection normal = selection->normalized();
            return node->delta().plainText().mid(normal.start.offset, normal.end.offset - normal.start.offset);
        }
        return QString();
    case Qt::ImTextBeforeCursor:
        return node ? node->delta().plainText().left(selection->end.offset) : QString();
    case Qt::ImTextAfterCursor:
        return node ? node->delta().plainText().mid(selection->end.offset) : QString();
    default:
        return QVariant();
    }
}

} // namespace velumo::kit::richtext
