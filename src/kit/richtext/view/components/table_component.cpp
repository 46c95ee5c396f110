#include "kit/richtext/view/components/table_component.h"

#include <QPainter>

namespace velumo::kit::richtext {

namespace {

constexpr qreal kCellPadding = 6;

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
    QVector<qreal> columnEdges;
    QVector<qreal> rowEdges;

    void paintBehind(QPainter& painter, const PaintContext& context) const override
    {
        QColor line = context.style.body.color;
        line.setAlphaF(0.2);
        painter.save();
        painter.setPen(QPen(line, 1));
        for (qreal x : columnEdges)
            painter.drawLine(QPointF(x + 0.5, rowEdges.first()), QPointF(x + 0.5, rowEdges.last()));
        for (qreal y : rowEdges)
            painter.drawLine(QPointF(columnEdges.first(), y + 0.5), QPointF(columnEdges.last(), y + 0.5));
        painter.restore();
    }
};

} // namespace

std::optional<Qt::Alignment> tableColumnAlignment(const QString& align)
{
    if (align == QLatin1String("left"))
        return Qt::AlignLeft;
    if (align == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (align == QLatin1String("right"))
        return Qt::AlignRight;
    return std::nullopt;
}

QPoint tableCellPosition(const Node& cell)
{
    return QPoint(int(intAttribute(cell, "colPosition", 0)), int(intAttribute(cell, "rowPosition", 0)));
}

int tableCellIndex(const Node& table, int column, int row)
{
    for (int i = 0; i < table.childCount(); ++i) {
        if (tableCellPosition(*table.child(i)) == QPoint(column, row))
            return i;
    }
    return -1;
}

std::unique_ptr<BlockBox> TableComponent::layout(const Node& node, const LayoutContext& context,
                                                 const Path& relativePath, qreal x, qreal y, qreal width) const
{
    auto box = std::make_unique<TableBox>();
    box->node = &node;
    box->relativePath = relativePath;
    const QMarginsF padding = m_configuration.paddingOf(node);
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
    if (total > available) {
        for (qreal& w : widths)
            w = std::max(minimumWidth, w * available / total);
    }

    box->columnEdges.append(x + padding.left());
    for (qreal w : widths)
        box->columnEdges.append(box->columnEdges.last() + w);

    // The columns' text alignments ("left", "center", "right"; anything else keeps the cell's own).
    const ValueList& aligns = node.attribute(QStringLiteral("aligns")).list();
    std::vector<std::optional<Qt::Alignment>> columnAlignment(static_cast<std::size_t>(columns));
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
        if (at.x() < 0 || at.x() >= columns || at.y() < 0 || at.y() >= rows)
            continue;
        auto cellBox = std::make_unique<BlockBox>();
        cellBox->node = &cell;
        cellBox->relativePath = relativePath;
        cellBox->relativePath.append(i);
        const qreal left = box->columnEdges[at.x()] + kCellPadding;
        LayoutContext cellContext = context;
        cellContext.alignment = columnAlignment[std::size_t(at.x())];
        const qreal bottom = cellContext.layoutChildren(*cellBox, left, 0, widths[at.x()] - 2 * kCellPadding);
        cellBox->rect = QRectF(box->columnEdges[at.x()], 0, widths[at.x()], bottom + 2 * kCellPadding);
        grid[std::size_t(at.y())][std::size_t(at.x())] = std::move(cellBox);
    }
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
    std::sort(box->children.begin(), box->children.end(),
              [](const auto& a, const auto& b) { return a->relativePath.last() < b->relativePath.last(); });
    box->rect = QRectF(x, y, width, top + padding.bottom() - y);
    return box;
}

qreal TableComponent::estimateHeight(const Node& node, const EditorStyle&, qreal) const
{
    const QMarginsF padding = m_configuration.paddingOf(node);
    return padding.top() + padding.bottom()
        + intAttribute(node, "rowsLen", 1) * realAttribute(node, "rowDefaultHeight", 40);
}

} // namespace velumo::kit::richtext
