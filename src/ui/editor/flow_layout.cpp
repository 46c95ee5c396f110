/*
 * Lays out items in rows that wrap at the available width. arrange() does the work for both
 * measuring and placing: heightForWidth() runs it without touching the items, setGeometry() runs
 * it to move them, so the height promised matches the rows drawn. Hidden items take neither room
 * nor spacing.
 */
#include "ui/editor/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace velumo {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which is how QLayout's callers detect the end.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    // A height of 0 will do, as arrange() reads only the position and width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size(0, 0);
    // Rows can break before any item, so the largest single item sets the minimum.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++visible;
    }
    width += std::max(0, visible - 1) * m_spacing;
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Split into rows first, then place each row centred across its height.
    QList<QList<QLayoutItem*>> rows;
    int x = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        // With a width of 100 and spacing 10, items of 45, 45 and 30 give two rows: the second
        // ends at exactly 100 and fits, the third would start at 110. Testing x > 0 lets an item
        // wider than the area stand alone without an empty row before it.
        if (rows.isEmpty() || (x > 0 && x + width > area.width())) {
            rows.append(QList<QLayoutItem*>());
            x = 0;
        }
        rows.last().append(item);
        x += width + m_spacing;
    }
    int y = area.top();
    for (int r = 0; r < rows.size(); ++r) {
        int rowHeight = 0;
        for (const QLayoutItem* item : rows.at(r))
            rowHeight = std::max(rowHeight, item->sizeHint().height());
        int left = area.left();
        for (QLayoutItem* item : rows.at(r)) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(left, y + (rowHeight - hint.height()) / 2), hint));
            left += hint.width() + m_spacing;
        }
        // The run spacing goes between rows only, not after the last.
        y += rowHeight + (r + 1 < rows.size() ? m_runSpacing : 0);
    }
    const QMargins margins = contentsMargins();
    return y - rect.top() + margins.bottom();
}

} // namespace velumo
