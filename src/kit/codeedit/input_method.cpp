// The code editor's input methods: a composition's pre-edit shown at the caret, its commit as one
// replacement, and the answers to the input method's queries.
#include "kit/codeedit/code_editor.h"

#include "kit/codeedit/code_layout.h"
#include "kit/guarded.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>

namespace velumo::kit::codeedit {

namespace {

const char* const kOwner = "code editor";

} // namespace

// Applies one input method event in a fixed order: the old pre-edit goes, the commit is written to
// the controller as one replacement, then the new pre-edit is shown at the resulting caret. The
// pre-edit goes only to m_layout, so composing by itself changes none of the controller's lines.
void CodeEditor::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_controller || m_readOnly) {
        event->ignore();
        return;
    }
    runGuarded(kOwner, "input method", [&] {
        const TextSelection selection = m_controller->selection();
        TextPosition start = selection.start();
        TextPosition end = selection.end();
        m_layout->setPreedit({}, QString(), {});
        if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
            // The replacement range counts from the caret and applies only without a selection;
            // with one, the commit replaces the selected text. Both ends stay on the caret's line:
            // at offset 5 of a line of 8, a start of -2 and a length of 2 give 3 to 5.
            if (selection.isCollapsed() && (event->replacementStart() != 0 || event->replacementLength() > 0)) {
                const int length = int(m_controller->lines().at(start.line).size());
                const int from = std::clamp(start.offset + event->replacementStart(), 0, length);
                const int to = std::clamp(from + event->replacementLength(), from, length);
                start = {start.line, from};
                end = {start.line, to};
            }
            m_controller->replaceRange(start, end, event->commitString());
            // replaceRange leaves a collapsed caret behind the committed text, and a pre-edit in
            // the same event belongs there. The start read before the edit no longer fits.
            start = m_controller->selection().start();
        }
        QVector<QTextLayout::FormatRange> formats;
        // Without a Cursor attribute the caret stands at the end of the pre-edit.
        m_preeditCursor = int(event->preeditString().size());
        bool underlined = false;
        for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
            if (attribute.type == QInputMethodEvent::Cursor) {
                m_preeditCursor = attribute.start;
            } else if (attribute.type == QInputMethodEvent::TextFormat) {
                const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
                if (format.isValid()) {
                    formats.append({attribute.start, attribute.length, format});
                    underlined = underlined || format.fontUnderline();
                }
            }
        }
        const QString preedit = event->preeditString();
        // When no format brings an underline, the whole pre-edit gets one, which sets it apart
        // from committed text. Format offsets count from the start of the pre-edit, not of the
        // line.
        if (!preedit.isEmpty() && !underlined) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            formats.append({0, int(preedit.size()), underline});
        }
        m_layout->setPreedit(start, preedit, formats);
        viewport()->update();
        revealCaret();
    });
    event->accept();
}

QVariant CodeEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<CodeEditor*>(this);
    if (!m_controller)
        return QAbstractScrollArea::inputMethodQuery(query);
    const TextSelection& selection = m_controller->selection();
    const QString& line = m_controller->lines().at(selection.extentLine);
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        // The answer is in the widget's coordinates, so the caret's rectangle is moved by the
        // viewport's place within the widget.
        return self->caretRect().translated(viewport()->pos()).toAlignedRect();
    case Qt::ImFont:
        return m_style.font;
    case Qt::ImCursorPosition:
        return selection.extentOffset;
    case Qt::ImAnchorPosition:
        return selection.baseLine == selection.extentLine ? selection.baseOffset : selection.extentOffset;
    case Qt::ImSurroundingText:
        return line;
    case Qt::ImCurrentSelection:
        return m_controller->selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

QString CodeEditor::preeditText() const
{
    return m_layout->preeditText();
}

} // namespace velumo::kit::codeedit
