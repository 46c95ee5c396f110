// The editor widget's caret movement: the moves of the arrow, word, line, page and document keys (up and
// down through table cells), Tab between table cells, the word or block selected at a position, and the
// paragraph added below a page's last block.
#include "kit/richtext/view/editor_widget.h"

#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/text_navigation.h"

#include <QScrollBar>
#include <limits>

namespace velumo::kit::richtext {

namespace {

// The text a move up or down leaves a text node for: in a table the cell above or below, and past the
// first or last row the text before or after the table; elsewhere the previous or next text.
const Node* verticalNeighbour(const Node& node, bool up)
{
    const Node* cell = tableCellOf(&node);
    if (!cell)
        return up ? previousTextNode(node) : nextTextNode(node);
    const Node& table = *cell->parent();
    const QPoint at = tableCellPosition(*cell);
    // A negative index means that there is no cell above or below, and the move leaves the table.
    const int index = tableCellIndex(table, at.x(), at.y() + (up ? -1 : 1));
    if (index >= 0) {
        const Node* target = table.child(index);
        // A cell without text of its own is entered at the first text that follows it in reading
        // order.
        return target->hasDelta() ? target : nextTextNode(*target);
    }
    if (up)
        return previousTextNode(table);
    // The search for the text after the table starts from its last descendant; started from the
    // table itself, it would find the table's own cells.
    const Node* last = &table;
    while (last->childCount() > 0)
        last = last->child(last->childCount() - 1);
    return nextTextNode(*last);
}

} // namespace

// Works out a target position for the move and sets the selection once at the end. The selection's
// end is the caret and its start the anchor, so extending keeps the start and replaces the end,
// which may then lie before it. A selected block is handled first and always collapses to a caret,
// even when extending.
void EditorWidget::moveCaret(Move move, bool extend)
{
    const auto& current = m_state->selection();
    if (!current) {
        if (const auto first = firstTextPosition(m_state->document()))
            updateSelection(Selection::collapsed(*first));
        return;
    }
    const Selection selection = *current;
    const Document& document = m_state->document();
    if (const Node* block = selectedBlock(document, current)) {
        // Off a block selected as a whole: to the text before or after it.
        const bool back = move == Move::left || move == Move::wordLeft || move == Move::up || move == Move::pageUp
            || move == Move::lineStart || move == Move::documentStart;
        const Node* previous = previousTextNode(*block);
        const Node* next = nextTextNode(*block);
        std::optional<Position> target;
        // Down with no text after the block first tries to add a paragraph. If that fails, or the
        // move extends, the caret falls back to the end of the text before the block.
        if (move == Move::down && !next && !extend && addParagraphAtEnd())
            return;
        if (move == Move::documentStart || move == Move::documentEnd)
            target = back ? firstTextPosition(document) : lastTextPosition(document);
        else if (previous && (back || !next))
            target = Position{previous->path(), textLength(*previous)};
        else if (next)
            target = Position{next->path(), 0};
        if (target) {
            updateSelection(Selection::collapsed(*target));
            ensureCaretVisible();
        }
        return;
    }
    Position caret = selection.end;
    const Node* node = document.nodeAt(caret.path);
    int index = -1;
    const BlockBox* box = boxOf(caret.path, &index);
    if (!node || !box || !box->text)
        return;
    const TextBox& text = *box->text;
    // The goal x is the column that Up and Down aim for. It outlives a run of vertical moves, so
    // crossing a short line does not lose the column; the other moves drop it here.
    const bool vertical = move == Move::up || move == Move::down || move == Move::pageUp || move == Move::pageDown;
    if (!vertical)
        m_goalX.reset();

    auto atEndOf = [](const Node* other) { return Position{other->path(), textLength(*other)}; };
    // Up or Down into a table from outside it reaches the text of `entered`'s row: the cell whose column
    // holds x (in viewport coordinates), the nearest column when none does.
    auto cellUnder = [this](const Node& from, const Node& entered, qreal x) -> const Node* {
        const Node* cell = tableCellOf(&entered);
        const Node* fromCell = tableCellOf(&from);
        // Outside a table there is no column to choose, and within one table verticalNeighbour has
        // already picked the cell in the same column.
        if (!cell || (fromCell && fromCell->parent() == cell->parent()))
            return &entered;
        const Node& table = *cell->parent();
        const int row = tableCellPosition(*cell).y();
        const Node* best = &entered;
        qreal bestDistance = std::numeric_limits<qreal>::max();
        for (int i = 0; i < table.childCount(); ++i) {
            const Node* candidate = table.child(i);
            int index = -1;
            const BlockBox* box = boxOf(candidate->path(), &index);
            const Node* text = candidate->hasDelta() ? candidate : nextTextNode(*candidate);
            // Cells of other rows, cells without a box and cells without text are passed over. The
            // last test catches a search for text that ran out of an empty cell into a later one.
            if (tableCellPosition(*candidate).y() != row || !box || !text || tableCellOf(text) != candidate)
                continue;
            const qreal left = boxOrigin(index).x() + box->rect.left();
            // The distance is 0 inside the cell. For a cell from 100 to 180, x = 90 gives 10, x =
            // 150 gives 0 and x = 200 gives 20. On a tie the earlier cell stays.
            const qreal distance = x < left ? left - x : std::max<qreal>(0, x - left - box->rect.width());
            if (distance < bestDistance) {
                best = text;
                bestDistance = distance;
            }
        }
        return best;
    };
    Position target = caret;
    switch (move) {
    case Move::left:
    case Move::wordLeft:
        // Without extending, a selected range collapses to its near edge and the caret moves no
        // further. It is normalized first because a range selected backwards has its end before
        // its start.
        if (!extend && !selection.isCollapsed()) {
            target = selection.normalized().start;
        } else if (caret.offset > 0) {
            target.offset = text.previousOffset(caret.offset, move == Move::wordLeft);
        } else if (const Node* previous = previousTextNode(*node)) {
            // At offset 0 the caret crosses to the end of the previous text; in the first text of
            // the page the target stays at the caret.
            target = atEndOf(previous);
        }
        break;
    case Move::right:
    case Move::wordRight:
        if (!extend && !selection.isCollapsed()) {
            target = selection.normalized().end;
        } else if (caret.offset < text.length()) {
            target.offset = text.nextOffset(caret.offset, move == Move::wordRight);
        } else if (const Node* next = nextTextNode(*node)) {
            target = Position{next->path(), 0};
        }
        break;
    case Move::lineStart:
        target.offset = text.lineStart(text.lineOf(caret.offset));
        break;
    case Move::lineEnd:
        target.offset = text.lineEnd(text.lineOf(caret.offset));
        break;
    case Move::documentStart:
        target = firstTextPosition(document).value_or(caret);
        break;
    case Move::documentEnd:
        target = lastTextPosition(document).value_or(caret);
        break;
    case Move::up:
    case Move::down: {
        // The origin of the text in viewport coordinates. The goal x is kept in these too, so it
        // can be carried between blocks and cells with different left edges; subtracting an origin
        // turns it back into a text box's own x.
        const QPointF origin = boxOrigin(index) + box->textOrigin;
        if (!m_goalX)
            m_goalX = origin.x() + text.caretRect(caret.offset).x();
        const int line = text.lineOf(caret.offset);
        const bool up = move == Move::up;
        if (up ? line > 0 : line + 1 < text.lineCount()) {
            target.offset = text.offsetOnLine(line + (up ? -1 : 1), *m_goalX - origin.x());
        } else if (const Node* other = verticalNeighbour(*node, up)) {
            other = cellUnder(*node, *other, *m_goalX);
            const Path path = other->path();
            int otherIndex = -1;
            const BlockBox* otherBox = boxOf(path, &otherIndex);
            if (otherBox && otherBox->text) {
                const QPointF otherOrigin = boxOrigin(otherIndex) + otherBox->textOrigin;
                // Coming from below, the caret enters on the last line; coming from above, on the
                // first.
                const int otherLine = up ? otherBox->text->lineCount() - 1 : 0;
                target = Position{path, otherBox->text->offsetOnLine(otherLine, *m_goalX - otherOrigin.x())};
            }
        } else if (!up && !extend && addParagraphAtEnd()) {
            // Returns at once, as the update at the end would put the selection back at the old
            // caret.
            return;
        } else {
            target.offset = up ? 0 : text.length();
        }
        break;
    }
    case Move::pageUp:
    case Move::pageDown: {
        // Measured before scrolling: the same viewport point afterwards shows text further along
        // by the distance scrolled, and the caret goes there.
        const auto rect = caretRectInViewport();
        QScrollBar* bar = verticalScrollBar();
        const int step = viewport()->height();
        const int before = bar->value();
        bar->setValue(before + (move == Move::pageUp ? -step : step));
        if (rect) {
            // The scroll bar clamps its value, so a step of 600 may move by 200 or not at all. If
            // it did not move, the point itself is shifted by a whole step, so that the caret
            // still travels towards the start or end of the page.
            const int moved = bar->value() - before;
            const QPoint point(int(rect->center().x()), int(rect->center().y()) + (moved == 0 ? (move == Move::pageUp ? -step : step) : 0));
            if (const auto position = positionAt(point))
                target = *position;
        }
        break;
    }
    }
    updateSelection(extend ? Selection{selection.start, target} : Selection::collapsed(target));
    ensureCaretVisible();
}

// Grows the range in both directions over letters, digits and underscores. Indexes outside the
// text count as no word character, which ends both loops at the text's edges.
void EditorWidget::selectWordAt(const Position& position)
{
    const Node* node = m_state->document().nodeAt(position.path);
    const BlockBox* box = boxOf(position.path);
    if (!node || !box || !box->text)
        return;
    const TextBox& text = *box->text;
    const int length = text.length();
    const QString plain = text.text();
    int start = position.offset;
    int end = position.offset;
    auto isWordChar = [&](int i) { return i >= 0 && i < length && (plain.at(i).isLetterOrNumber() || plain.at(i) == QLatin1Char('_')); };
    // A position just behind a word belongs to that word: in "foo bar", offset 3 is the space, so
    // both ends step back to 2 and then grow to the range 0 to 3.
    if (!isWordChar(start) && isWordChar(start - 1))
        --start, --end;
    if (isWordChar(start)) {
        while (isWordChar(start - 1))
            --start;
        while (isWordChar(end))
            ++end;
    } else {
        // Between words the single character at the position is selected; at the end of the text
        // the range stays empty.
        end = std::min(length, start + 1);
    }
    updateSelection(Selection::single(position.path, start, end));
}

void EditorWidget::selectBlockAt(const Position& position)
{
    if (const Node* node = m_state->document().nodeAt(position.path))
        updateSelection(Selection::single(position.path, 0, textLength(*node)));
}

// Answers false when the page has no blocks, when the last block already continues as text, or
// when the paragraph could not be added; moveCaret then falls back to an ordinary move.
bool EditorWidget::addParagraphAtEnd()
{
    const NodeList& blocks = m_state->document().blocks();
    if (blocks.empty() || editing::continuesAsText(*blocks.back())
        || !editing::addParagraphAfter(*m_state, {int(blocks.size()) - 1}))
        return false;
    ensureCaretVisible();
    return true;
}

bool EditorWidget::tab(bool backward)
{
    const auto& selection = m_state->selection();
    if (!selection)
        return false;
    const Node* node = m_state->document().nodeAt(selection->end.path);
    if (const Node* cell = tableCellOf(node)) {
        const Node& table = *cell->parent();
        const QPoint at = tableCellPosition(*cell);
        const int columns = int(table.attribute(QStringLiteral("colsLen")).integer().value_or(1));
        const int rows = int(table.attribute(QStringLiteral("rowsLen")).integer().value_or(1));
        // Cells are numbered row by row, so Tab wraps between rows: with 3 columns, the cell at
        // column 2 of row 0 is 2, and the next, 3, is column 0 of row 1.
        int linear = at.y() * columns + at.x() + (backward ? -1 : 1);
        // Past either end of the table the caret stays, and true keeps Tab from reaching the
        // indenting below. The test also returns before the division when the table has zero
        // columns.
        if (linear < 0 || linear >= columns * rows)
            return true;
        const int index = tableCellIndex(table, linear % columns, linear / columns);
        if (index < 0)
            return true;
        const Node* target = table.child(index);
        if (!target->hasDelta())
            target = nextTextNode(*target);
        // The text found must lie in the target cell; for a cell without text the search would run
        // on into another one, and the caret stays where it is.
        if (target && tableCellOf(target) == table.child(index)) {
            updateSelection(Selection::collapsed({target->path(), textLength(*target)}));
            ensureCaretVisible();
        }
        return true;
    }
    if (node && m_lineBlockTypes.contains(node->type()))
        return editing::indentLines(*m_state, backward);
    return backward ? editing::outdentListItem(*m_state) : editing::indentListItem(*m_state);
}

} // namespace velumo::kit::richtext
