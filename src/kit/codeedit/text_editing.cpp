// The code editor's edits as the keys make them: typing, new lines with the indent kept, deleting,
// indenting, the clipboard and selecting everything.
#include "kit/codeedit/code_editor.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velumo::kit::codeedit {

namespace {

// Stops at upTo as well as at the first other character, so a break inside the indent carries over
// only the blanks before it: four leading spaces with the caret at offset 2 give a new line two.
QString leadingBlanks(const QString& line, int upTo)
{
    int end = 0;
    while (end < upTo && end < line.size() && (line.at(end) == QLatin1Char(' ') || line.at(end) == QLatin1Char('\t')))
        ++end;
    return line.left(end);
}

} // namespace

// Needs a controller; the callers test m_controller and m_readOnly first. An empty text deletes
// the range.
void CodeEditor::replace(TextPosition start, TextPosition end, const QString& text)
{
    m_controller->replaceRange(start, end, text);
    revealCaret();
}

void CodeEditor::insertTyped(const QString& text)
{
    if (!m_controller || m_readOnly)
        return;
    const TextSelection& selection = m_controller->selection();
    replace(selection.start(), selection.end(), text);
}

void CodeEditor::newLine()
{
    if (!m_controller || m_readOnly)
        return;
    const TextSelection& selection = m_controller->selection();
    const TextPosition start = selection.start();
    // The indent comes from the line where the selection starts, and is read before the
    // replacement changes that line.
    const QString indent = leadingBlanks(m_controller->lines().at(start.line), start.offset);
    replace(start, selection.end(), QLatin1Char('\n') + indent);
}

void CodeEditor::deleteBackward(bool word)
{
    deleteAt(false, word);
}

void CodeEditor::deleteForward(bool word)
{
    deleteAt(true, word);
}

void CodeEditor::deleteAt(bool forward, bool word)
{
    if (!m_controller || m_readOnly)
        return;
    const TextSelection& selection = m_controller->selection();
    // With a selection, direction and word make no difference: the selected text is what goes.
    if (!selection.isCollapsed()) {
        replace(selection.start(), selection.end(), QString());
        return;
    }
    const TextPosition from = selection.extent();
    const TextPosition to = moved(from, forward ? (word ? Move::wordRight : Move::right)
                                                : (word ? Move::wordLeft : Move::left));
    // A move that leads nowhere leaves the text alone. Going backward, to lies before from, hence
    // the ordering.
    if (to != from)
        replace(std::min(from, to), std::max(from, to), QString());
}

void CodeEditor::indentOrInsertTab(bool backward)
{
    if (!m_controller || m_readOnly)
        return;
    const TextSelection& selection = m_controller->selection();
    if (backward) {
        m_controller->outdent();
    } else if (selection.start().line != selection.end().line) {
        m_controller->indent();
    } else {
        // At least 1, since the unit is a divisor below.
        const int unit = std::max(1, m_controller->indentSize());
        const int column = selection.start().offset;
        // Fills up to the next multiple of the unit: with unit 4, column 6 gives 4 - 2 = 2 spaces
        // and column 8 gives 4. The column counts characters, so a tab before it counts as one.
        replace(selection.start(), selection.end(), QString(unit - column % unit, QLatin1Char(' ')));
        return;
    }
    revealCaret();
}

void CodeEditor::copy()
{
    if (!m_controller || m_controller->selection().isCollapsed())
        return;
    QGuiApplication::clipboard()->setText(m_controller->selectedText());
}

void CodeEditor::cut()
{
    if (!m_controller || m_controller->selection().isCollapsed())
        return;
    // Copied first, because the replacement removes the selected text. In a read-only editor cut
    // ends here and acts as a copy.
    copy();
    if (!m_readOnly)
        replace(m_controller->selection().start(), m_controller->selection().end(), QString());
}

void CodeEditor::paste()
{
    if (!m_controller || m_readOnly)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    // Without this, pasting an empty clipboard would delete the selection.
    if (text.isEmpty())
        return;
    const TextSelection& selection = m_controller->selection();
    replace(selection.start(), selection.end(), text);
}

void CodeEditor::selectAll()
{
    if (!m_controller)
        return;
    // The end is the last line's index and length: the lines "ab" and "cde" are selected from {0,
    // 0} to {1, 3}.
    const int last = m_controller->lineCount() - 1;
    m_controller->setSelection(TextSelection::range({0, 0}, {last, int(m_controller->lines().at(last).size())}));
}

} // namespace velumo::kit::codeedit
