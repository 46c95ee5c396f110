/*
 * Lays a table out as a grid and lets its column edges be dragged. Column widths are settled
 * first; each cell is then laid out at height zero, because a row's top is known only once the
 * rows above are measured, and shifted into place afterwards. Each column's right edge gets a hot
 * spot whose callbacks carry this layout's widths. While dragging they write the new edge into the
 * shared ColumnDrag, which the table's box paints as a line; the release clears it and stores the
 * widths as cell attributes in one transaction.
 */
#include "kit/richtext/view/components/table_component.h"

#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"

#include <QPainter>

namespace velumo::kit::richtext {

namespace {

// Applied on all four sides, so a column 100 wide gives its content 88.
constexpr qreal kCellPadding = 6;
// Half the width of the strip around a column's right edge that drags the edge.
constexpr qreal kEdgeGrip = 3;
const QString kWidth = QStringLiteral("width");

qint64 intAttribute(const Node& node, const char* key, qint64 fallback)
{
    return node.attribute(QString::fromLatin1(key)).integer().value_or(fallback);
}

qreal realAttribute(const Node& node, const char* key, qreal fallback)
{
    return node.attribute(QString::fromLatin1(key)).number().value_or(fallback);
}

class TableBox : public BlockBox {
public:
    // One more edge than there are columns or rows, the last being the far border. layout() counts
    // at least one of each, which keeps first() and last() valid when painting.
    QVector<qreal> columnEdges;
    QVector<qreal> rowEdges;
    std::shared_ptr<const TableComponent::ColumnDrag> drag;

    void paintBehind(QPainter& painter, const PaintContext& context) const override
    {
        QColor line = context.style.body.color;
        line.setAlphaF(0.2);
        painter.save();
        painter.setPen(QPen(line, 1));
        // At whole coordinates the half pixel centres the one-pixel pen on a single pixel row or
        // column instead of straddling two.
        for (qreal x : columnEdges)
            painter.drawLine(QPointF(x + 0.5, rowEdges.first()), QPointF(x + 0.5, rowEdges.last()));
        for (qreal y : rowEdges)
            painter.drawLine(QPointF(columnEdges.first(), y + 0.5), QPointF(columnEdges.last(), y + 0.5));
        painter.restore();
    }

    void paintOver(QPainter& painter, const PaintContext& context) const override
    {
        // The column edge being dragged, where the release will put it.
        if (!drag || drag->table != node->id())
            return;
        painter.save();
        painter.setPen(QPen(context.style.cursorColor, 2));
        painter.drawLine(QPointF(drag->edge, rowEdges.first()), QPointF(drag->edge, rowEdges.last()));
        painter.restore();
    }
};

// The column widths after a column's right edge moved by dx: that column clamped between the minimum
// and the room the other columns leave; the others as shown.
QVector<qreal> resizedWidths(QVector<qreal> widths, int column, qreal dx, qreal minimum, qreal available)
{
    qreal others = 0;
    for (int c = 0; c < widths.size(); ++c) {
        if (c != column)
            others += widths[c];
    }
    // With widths 100, 200, 150, room for 500 and a minimum of 40, column 1 may take up to 250: a
    // dx of 80 asks for 280 and gets 250, a dx of -190 asks for 10 and gets 40. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires, when the
    // other columns leave less than the minimum.
    widths[column] = std::clamp(widths[column] + dx, minimum, std::max(minimum, available - others));
    return widths;
}

// Sets the widths of the columns whose stored width differs from the one given, on every cell of the
// column (the layout reads the first row's). Width changes are layout only: the page's text is untouched.
void applyWidths(EditorWidget& editor, NodeId tableId, const QVector<qreal>& widths)
{
    EditorState& state = editor.state();
    // The grip keeps only the table's id, so the node is looked up again here, and a table that is
    // gone ends the call.
    const Node* table = state.document().nodeById(tableId);
    if (!table)
        return;
    const qreal defaultWidth = realAttribute(*table, "colDefaultWidth", 160);
    Transaction transaction = state.transaction();
    for (int c = 0; c < widths.size(); ++c) {
        // Stored widths are whole pixels, so 133.4 becomes 133. The widths given are those shown:
        // if the table had been shrunk to fit, the columns that were not dragged differ from their
        // stored widths too and are written as well.
        const qreal width = qRound(widths[c]) * 1.0;
        const int first = tableCellIndex(*table, c, 0);
        // Without a cell in the first row there is nothing to compare, and the column's other
        // cells are written.
        if (first >= 0 && table->child(first)->attribute(kWidth).number().value_or(defaultWidth) == width)
            continue;
        for (int i = 0; i < table->childCount(); ++i) {
            if (tableCellPosition(*table->child(i)).x() == c)
                transaction.updateAttributes(table->child(i)->path(), {{kWidth, width}});
        }
    }
    // A drag that ends on the same rounded widths leaves the transaction empty, and nothing is
    // applied.
    if (!transaction.operations().empty())
        state.apply(transaction);
}

} // namespace

std::optional<Qt::Alignment> tableColumnAlignment(const QString& align)
{
    // The match is exact and case-sensitive: "Center" gives no alignment.
    if (align == QLatin1String("left"))
        return Qt::AlignLeft;
    if (align == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (align == QLatin1String("right"))
        return Qt::AlignRight;
    return std::nullopt;
}

std::unique_ptr<BlockBox> TableComponent::layout(const Node& node, const LayoutContext& context,
                                                 const Path& relativePath, qreal x, qreal y, qreal width) const
{
    auto box = std::make_unique<TableBox>();
    box->node = &node;
    box->relativePath = relativePath;
    const QMarginsF padding = m_configuration.paddingOf(node);
    // At least one column and one row, even for a stored zero or negative count, so that the grid
    // and the edge lists below are never empty.
    const int columns = int(std::max<qint64>(1, intAttribute(node, "colsLen", 1)));
    const int rows = int(std::max<qint64>(1, intAttribute(node, "rowsLen", 1)));
    const qreal defaultWidth = realAttribute(node, "colDefaultWidth", 160);
    const qreal minimumWidth = realAttribute(node, "colMinimumWidth", 40);
    const qreal rowHeight = realAttribute(node, "rowDefaultHeight", 40);

    QVector<qreal> widths(columns, defaultWidth);
    for (int c = 0; c < columns; ++c) {
        const int index = tableCellIndex(node, c, 0);
        if (index >= 0)
            widths[c] = std::max(minimumWidth, realAttribute(*node.child(index), "width", defaultWidth));
    }
    const qreal available = width - padding.left() - padding.right();
    qreal total = 0;
    for (qreal w : widths)
        total += w;
    // Columns of 300, 200 and 100 in a room of 450 become 225, 150 and 75. A column held at the
    // minimum is not made up for by the others, so the sum can stay above the room: 500 and 40 in
    // 270 become 250 and 40.
    if (total > available) {
        for (qreal& w : widths)
            w = std::max(minimumWidth, w * available / total);
    }

    box->columnEdges.append(x + padding.left());
    for (qreal w : widths)
        box->columnEdges.append(box->columnEdges.last() + w);
    box->drag = m_drag;

    // The columns' text alignments ("left", "center", "right"; anything else keeps the cell's own).
    const ValueList& aligns = node.attribute(QStringLiteral("aligns")).list();
    std::vector<std::optional<Qt::Alignment>> columnAlignment(static_cast<std::size_t>(columns));
    // Columns beyond the end of a short list stay without an alignment, and surplus entries are
    // ignored.
    for (int c = 0; c < columns && c < int(aligns.size()); ++c)
        columnAlignment[std::size_t(c)] = tableColumnAlignment(aligns[std::size_t(c)].textOrEmpty());

    // Lay every cell out at its column's width, then stack the rows at their tallest cell.
    std::vector<std::vector<std::unique_ptr<BlockBox>>> grid;
    grid.resize(std::size_t(rows));
    for (auto& row : grid)
        row.resize(std::size_t(columns));
    for (int i = 0; i < node.childCount(); ++i) {
        const Node& cell = *node.child(i);
        const QPoint at = tableCellPosition(cell);
        // A cell placed outside the counted grid gets no box, but its child index is still used
        // up, so the paths of the later cells stay right.
        if (at.x() < 0 || at.x() >= columns || at.y() < 0 || at.y() >= rows)
            continue;
        auto cellBox = std::make_unique<BlockBox>();
        cellBox->node = &cell;
        cellBox->relativePath = relativePath;
        cellBox->relativePath.append(i);
        const qreal left = box->columnEdges[at.x()] + kCellPadding;
        LayoutContext cellContext = context;
        cellContext.alignment = columnAlignment[std::size_t(at.x())];
        // The header row is drawn as a header, as the reading view and exports draw it.
        cellContext.bold = at.y() == 0;
        // Laid out from y 0, so the returned bottom is the content's height, and the padding above
        // and below is added to it.
        const qreal bottom = cellContext.layoutChildren(*cellBox, left, 0, widths[at.x()] - 2 * kCellPadding);
        cellBox->rect = QRectF(box->columnEdges[at.x()], 0, widths[at.x()], bottom + 2 * kCellPadding);
        grid[std::size_t(at.y())][std::size_t(at.x())] = std::move(cellBox);
    }
    // With y 0, a top padding of 6, a default row height of 40 and a tallest first-row cell of 52,
    // the edges of two rows are 6, 58 and 98.
    qreal top = y + padding.top();
    box->rowEdges.append(top);
    for (auto& row : grid) {
        qreal height = rowHeight;
        for (auto& cell : row) {
            if (cell)
                height = std::max(height, cell->rect.height());
        }
        for (auto& cell : row) {
            if (!cell)
                continue;
            // Every nested box holds coordinates counted from the same zero, so the whole subtree
            // moves by one offset, with its text origins and hot spots. Leaving one out would
            // separate the painted text from its click areas.
            std::function<void(BlockBox&)> shift = [&](BlockBox& b) {
                b.rect.translate(0, top + kCellPadding);
                b.textOrigin += QPointF(0, top + kCellPadding);
                for (HotSpot& spot : b.hotSpots)
                    spot.rect.translate(0, top + kCellPadding);
                for (auto& child : b.children)
                    shift(*child);
            };
            for (auto& child : cell->children)
                shift(*child);
            // The cell's own box is not shifted but given the full row height, so that short cells
            // also reach down to the row's lower edge.
            cell->rect = QRectF(cell->rect.left(), top, cell->rect.width(), height);
        }
        top += height;
        box->rowEdges.append(top);
    }
    // Cells in child order, so that paths and boxes agree.
    for (auto& row : grid) {
        for (auto& cell : row) {
            if (cell)
                box->children.push_back(std::move(cell));
        }
    }
    // The grid hands the cells over row by row, which differs from child order when the node
    // stores them by column. The last path element is the child index.
    std::sort(box->children.begin(), box->children.end(),
              [](const auto& a, const auto& b) { return a->relativePath.last() < b->relativePath.last(); });
    box->rect = QRectF(x, y, width, top + padding.bottom() - y);

    // The right edge of every column drags its width on an editable page; the drag shows the new edge and
    // the release sets it.
    const NodeId id = node.id();
    const qreal tableTop = box->rowEdges.first();
    const qreal tableHeight = box->rowEdges.last() - tableTop;
    for (int c = 0; c < columns; ++c) {
        const qreal edge = box->columnEdges[c + 1];
        HotSpot grip;
        grip.rect = QRectF(edge - kEdgeGrip, tableTop, 2 * kEdgeGrip, tableHeight);
        grip.cursor = Qt::SplitHCursor;
        // Both callbacks ask the state when they are called, so the answer does not depend on when
        // the layout was made.
        grip.active = [](const EditorState& state) { return state.isEditable(); };
        grip.press = [](EditorWidget& editor) { return editor.state().isEditable(); };
        // Works from copies of the widths as laid out, so delta has to be the whole movement since
        // the press; steps since the last call would not add up.
        auto resized = [widths, c, minimumWidth, available](QPointF delta) {
            return resizedWidths(widths, c, delta.x(), minimumWidth, available);
        };
        const qreal left = box->columnEdges[c];
        std::shared_ptr<ColumnDrag> drag = m_drag;
        grip.drag = [drag, resized, id, c, left](EditorWidget& editor, QPointF delta) {
            *drag = ColumnDrag{id, left + resized(delta)[c]};
            editor.repaintNode(id);
        };
        // The drag is cleared before the widths are applied, so that a repaint caused by the
        // change no longer shows the line. A release without horizontal movement stores nothing.
        grip.release = [drag, resized, id](EditorWidget& editor, QPointF delta) {
            *drag = ColumnDrag{};
            if (delta.x() != 0)
                applyWidths(editor, id, resized(delta));
            editor.repaintNode(id);
        };
        box->hotSpots.push_back(std::move(grip));
    }
    return box;
}

qreal TableComponent::estimateHeight(const Node& node, const EditorStyle&, qreal) const
{
    // Counts each row at its default height without looking at the cells: three rows of 40 with a
    // padding of 6 above and below give 132. Taller cells show up only in layout().
    const QMarginsF padding = m_configuration.paddingOf(node);
    return padding.top() + padding.bottom()
        + intAttribute(node, "rowsLen", 1) * realAttribute(node, "rowDefaultHeight", 40);
}

} // namespace velumo::kit::richtext
