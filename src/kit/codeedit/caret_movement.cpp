// The code editor's caret movement: the moves of the arrow, word, row, page and document keys, and the
// word or line selected at a position.
#include "kit/codeedit/code_editor.h"

#include "kit/codeedit/code_layout.h"

#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <cmath>

namespace velumo::kit::codeedit {

// The controller gets the selection first, so that revealCaret() works from the new caret.
// selectWordAt() and selectLineAt() go to the controller directly and leave the scroll position
// alone.
void CodeEditor::setSelection(const TextSelection& selection)
{
    m_controller->setSelection(selection);
    revealCaret();
}

// Extending keeps the base of the present selection and moves only its other end, so a move back
// shrinks the selection again.
void CodeEditor::setCaret(TextPosition position, bool extend)
{
    const TextSelection& current = m_controller->selection();
    setSelection(extend ? TextSelection::range(current.base(), position)
                        : TextSelection::collapsed(position.line, position.offset));
}

// Finds the target with moved() and applies it with setCaret(). m_goalX carries the wanted x
// through a run of vertical moves, so that passing a short line does not lose it; other moves
// clear it.
void CodeEditor::moveCaret(Move move, bool extend)
{
    const TextSelection selection = m_controller->selection();
    const bool vertical = move == Move::up || move == Move::down || move == Move::pageUp || move == Move::pageDown;
    // A plain left or right only drops the selection at that side: with 3 to 8 selected, left
    // gives 3 and right gives 8. Word moves start from the caret instead.
    if (!extend && !selection.isCollapsed() && (move == Move::left || move == Move::right)) {
        const TextPosition to = move == Move::left ? selection.start() : selection.end();
        m_goalX.reset();
        setCaret(to, false);
        return;
    }
    if (vertical && !m_goalX)
        m_goalX = caretRectIn(selection.extentLine, selection.extentOffset).center().x() - textLeft();
    const std::optional<qreal> goal = m_goalX;
    const TextPosition to = moved(selection.extent(), move);
    setCaret(to, extend);
    m_goalX = vertical ? goal : std::nullopt;
}

TextPosition CodeEditor::moved(TextPosition from, Move move)
{
    const QStringList& lines = m_controller->lines();
    const int last = int(lines.size()) - 1;
    const int length = int(lines.at(from.line).size());
    const qreal pitch = m_style.lineHeight;
    switch (move) {
    case Move::left:
    case Move::wordLeft:
        if (from.offset == 0)
            return from.line > 0 ? TextPosition{from.line - 1, int(lines.at(from.line - 1).size())} : from;
        return {from.line, m_layout->layout(from.line).previousCursorPosition(
                               from.offset, move == Move::left ? QTextLayout::SkipCharacters : QTextLayout::SkipWords)};
    case Move::right:
    case Move::wordRight:
        if (from.offset >= length)
            return from.line < last ? TextPosition{from.line + 1, 0} : from;
        return {from.line, m_layout->layout(from.line).nextCursorPosition(
                               from.offset, move == Move::right ? QTextLayout::SkipCharacters : QTextLayout::SkipWords)};
    case Move::rowStart:
    case Move::rowEnd: {
        const QTextLayout& layout = m_layout->layout(from.line);
        const QTextLine row = layout.lineForTextPosition(from.offset);
        if (!row.isValid())
            return from;
        if (move == Move::rowStart)
            return {from.line, row.textStart()};
        // A wrapped row over positions 0 to 9 has start 0 and length 10; position 10 already
        // belongs to the next row, so the result is 9. The last row keeps its full end.
        int end = row.textStart() + row.textLength();
        if (row.lineNumber() < layout.lineCount() - 1 && end > row.textStart())
            --end; // stay on this row rather than at the start of the next one
        return {from.line, std::min(end, length)};
    }
    case Move::documentStart:
        return {0, 0};
    case Move::documentEnd:
        return {last, int(lines.at(last).size())};
    case Move::up:
    case Move::down:
    case Move::pageUp:
    case Move::pageDown: {
        const QRectF caret = caretRectIn(from.line, from.offset);
        const qreal rowCentre = caret.center().y();
        qreal step = pitch;
        // A page is one less than the rows that fit, but at least one: height 410 with pitch 20
        // gives floor(19.5) = 19 rows, so 380.
        if (move == Move::pageUp || move == Move::pageDown)
            step = std::max(pitch, std::floor(viewport()->height() / pitch - 1) * pitch);
        const bool up = move == Move::up || move == Move::pageUp;
        const qreal target = rowCentre + (up ? -step : step);
        if (up && from.line == 0 && m_layout->layout(0).lineForTextPosition(from.offset).lineNumber() == 0)
            return {0, 0};
        const int totalRows = m_layout->totalRows();
        // The lower edge of the last row in viewport coordinates; a downward target at or past it
        // means the end of the document.
        const qreal bottom = contentY(totalRows) - verticalScrollBar()->value();
        if (!up && target >= bottom)
            return {last, int(lines.at(last).size())};
        if (move == Move::pageUp || move == Move::pageDown)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(up ? -step : step));
        const qreal shifted = move == Move::pageUp || move == Move::pageDown ? rowCentre : target;
        return positionAt(QPointF(textLeft() + m_goalX.value_or(0), shifted));
    }
    }
    return from;
}

void CodeEditor::selectWordAt(TextPosition position)
{
    const QString& text = m_controller->lines().at(position.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(std::clamp(position.offset, 0, int(text.size())));
    // In "foo bar", position 5 steps back to 4 and gives 4 to 7, while position 4 is itself a word
    // start and is kept.
    int start = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                    ? finder.position()
                    : finder.toPreviousBoundary();
    finder.setPosition(std::max(0, start));
    int end = finder.toNextBoundary();
    // The finder answers -1 when no boundary is left, as on an empty line, which ends up with an
    // empty selection at 0.
    if (start < 0)
        start = 0;
    if (end < 0)
        end = int(text.size());
    m_controller->setSelection(TextSelection::range({position.line, start}, {position.line, end}));
}

// Ends at offset 0 of the next line so that the line break is selected too; the last line has no
// break and ends at its own length.
void CodeEditor::selectLineAt(TextPosition position)
{
    const int last = m_controller->lineCount() - 1;
    const TextPosition end = position.line < last ? TextPosition{position.line + 1, 0}
                                                  : TextPosition{last, int(m_controller->lines().at(last).size())};
    m_controller->setSelection(TextSelection::range({position.line, 0}, end));
}

} // namespace velumo::kit::codeedit
