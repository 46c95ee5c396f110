// The code editor's geometry: the line-number column, where lines, rows and the caret sit in the viewport,
// the text position at a point, the scroll range, and scrolling the caret into view.
#include "kit/codeedit/code_editor.h"

#include "kit/codeedit/code_layout.h"

#include <QScrollBar>
#include <cmath>

namespace velumo::kit::codeedit {

namespace {

// Counted into the horizontal scroll range as well, so that the caret behind the widest line's
// last character still fits in the view.
constexpr qreal kCaretWidth = 2;

} // namespace

// Room for at least two digits, so the text does not shift sideways when a tenth line appears.
// Rounded up to whole pixels: a zero 7.3 wide and three digits give ceil(21.9) = 22.
qreal CodeEditor::numberColumnWidth() const
{
    const QFontMetricsF metrics(m_style.lineNumberFont);
    return std::ceil(metrics.horizontalAdvance(QLatin1Char('0')) * std::max(2, m_lineCountDigits));
}

qreal CodeEditor::gutterWidth() const
{
    if (!m_style.lineNumbers)
        return 0;
    return m_style.gutterBefore + numberColumnWidth() + m_style.gutterAfter + 1;
}

qreal CodeEditor::textLeft() const
{
    return gutterWidth() + m_style.padding.left() - horizontalScrollBar()->value();
}

qreal CodeEditor::wrapWidth() const
{
    // The floor of 20 keeps a very narrow viewport from giving 0 or less, which CodeLayout takes
    // as no wrapping.
    return std::max<qreal>(20, viewport()->width() - gutterWidth() - m_style.padding.left() - m_style.padding.right());
}

qreal CodeEditor::contentY(int row) const
{
    return m_style.padding.top() + row * m_style.lineHeight;
}

// Bounded only at the top: a point above the text gives row 0, one below it a row past the end,
// which lineAtRow() clamps. With y 50, scroll value 100, top padding 10 and line height 20 the row
// is floor(140 / 20) = 7.
int CodeEditor::rowAtY(qreal y) const
{
    const qreal content = y + verticalScrollBar()->value() - m_style.padding.top();
    return std::max(0, int(std::floor(content / m_style.lineHeight)));
}

qreal CodeEditor::lineTop(int line)
{
    // The line count itself is accepted and gives the y just below the last line.
    line = std::clamp(line, 0, m_layout->lineCount());
    return contentY(m_layout->firstRow(line)) - verticalScrollBar()->value();
}

int CodeEditor::firstVisibleLine()
{
    return m_layout->lineAtRow(rowAtY(0));
}

int CodeEditor::lastVisibleLine()
{
    return m_layout->lineAtRow(rowAtY(viewport()->height()));
}

void CodeEditor::updateScrollBars()
{
    const qreal pitch = m_style.lineHeight;
    const qreal height = m_style.padding.top() + m_layout->totalRows() * pitch + m_style.padding.bottom();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(viewport()->height());
    vertical->setSingleStep(int(std::ceil(pitch)));
    // 100 rows of 20 with 10 of padding above and below in a 500 high viewport scroll over 2020 -
    // 500 = 1520; text that fits gives 0.
    vertical->setRange(0, std::max(0, int(std::ceil(height - viewport()->height()))));
    QScrollBar* horizontal = horizontalScrollBar();
    if (m_style.wrap) {
        horizontal->setRange(0, 0);
    } else {
        const qreal width = gutterWidth() + m_style.padding.left() + m_layout->maxWidth() + kCaretWidth +
                            m_style.padding.right();
        horizontal->setPageStep(viewport()->width());
        horizontal->setSingleStep(20);
        horizontal->setRange(0, std::max(0, int(std::ceil(width - viewport()->width()))));
    }
}

QRectF CodeEditor::caretRectIn(int line, int offset)
{
    const QTextLayout& layout = m_layout->layout(line);
    int position = m_layout->layoutPosition(line, offset);
    const TextPosition preeditAt = m_layout->preeditPosition();
    // layoutPosition() puts an offset at the pre-edit behind the composed text; the input method's
    // own cursor may be inside it, so that case counts from the pre-edit's start.
    if (!m_layout->preeditText().isEmpty() && preeditAt.line == line && preeditAt.offset == offset)
        position = offset + m_preeditCursor;
    QTextLine row = layout.lineForTextPosition(position);
    if (!row.isValid())
        row = layout.lineAt(layout.lineCount() - 1);
    const qreal x = textLeft() + row.cursorToX(position);
    const qreal textHeight = row.ascent() + row.descent();
    // Repeats the centring layout() gives each row: text 16 high in a line height of 20 starts 2
    // below the row's top.
    const qreal top = lineTop(line) + row.lineNumber() * m_style.lineHeight + (m_style.lineHeight - textHeight) / 2;
    return QRectF(x - kCaretWidth / 2, top, kCaretWidth, textHeight);
}

QRectF CodeEditor::caretRect()
{
    if (!m_controller)
        return {};
    const TextSelection& selection = m_controller->selection();
    return caretRectIn(selection.extentLine, selection.extentOffset);
}

TextPosition CodeEditor::positionAt(QPointF point)
{
    if (!m_controller)
        return {};
    int row = rowAtY(point.y());
    int line = m_layout->lineAtRow(row);
    // Laying the line out may correct its row count; look again until it holds.
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_layout->layout(line);
        const int found = m_layout->lineAtRow(row);
        if (found == line)
            break;
        line = found;
    }
    const QTextLayout& layout = m_layout->layout(line);
    // The clamp also serves a point below the text, which lands in the last row of the last line.
    const int rowInLine = std::clamp(row - m_layout->firstRow(line), 0, layout.lineCount() - 1);
    const QTextLine textLine = layout.lineAt(rowInLine);
    if (point.y() < contentY(0) - verticalScrollBar()->value() && line == 0)
        return {0, 0};
    const int position = textLine.xToCursor(point.x() - textLeft());
    return {line, m_layout->textOffset(line, position)};
}

void CodeEditor::revealCaret(CaretReveal how)
{
    if (!m_controller)
        return;
    // Comes before any setValue(), which clamps to the range set here.
    updateScrollBars();
    const TextSelection& selection = m_controller->selection();
    const QRectF caret = caretRectIn(selection.extentLine, selection.extentOffset);
    const qreal pitch = m_style.lineHeight;
    // Widens the caret to its full row, so that scrolling does not cut the row at the view's edge.
    const qreal rowTop = caret.top() - (pitch - caret.height()) / 2;
    const qreal viewHeight = viewport()->height();
    QScrollBar* vertical = verticalScrollBar();
    const bool inView = rowTop >= 0 && rowTop + pitch <= viewHeight;
    // A fully visible row stays where it is, even for centred. Otherwise, with the row at 610 in
    // the content, 20 high, and a 500 high view, scrolling down ends at 610 + 20 - 500 = 130 and
    // centring at 610 + 10 - 250 = 370.
    if (!inView) {
        const qreal contentTop = rowTop + vertical->value();
        qreal target;
        if (how == CaretReveal::centred)
            target = contentTop + pitch / 2 - viewHeight / 2;
        else if (rowTop < 0)
            target = contentTop;
        else
            target = contentTop + pitch - viewHeight;
        vertical->setValue(int(std::round(target)));
    }
    if (!m_style.wrap) {
        QScrollBar* horizontal = horizontalScrollBar();
        const qreal left = gutterWidth() + m_style.padding.left();
        const qreal right = viewport()->width() - m_style.padding.right();
        const qreal x = caret.center().x();
        if (x < left)
            horizontal->setValue(horizontal->value() - int(std::ceil(left - x)));
        else if (x > right)
            horizontal->setValue(horizontal->value() + int(std::ceil(x - right)));
    }
}

} // namespace velumo::kit::codeedit
