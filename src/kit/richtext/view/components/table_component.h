#pragma once
// The table block: a grid of "table/cell" children placed by their "colPosition" and "rowPosition".
// A column is as wide as its first cell's "width" (else the table's "colDefaultWidth"), the columns shrink
// together when they do not fit; a row is as high as its tallest cell, at least "rowDefaultHeight". Each
// cell lays out its own children (normally one paragraph), aligned as the table's "aligns" list says for
// its column ("left", "center", "right"; other entries keep the cell's own alignment).
//
// On an editable page the right edge of every column (the border between two columns, and the last
// column's right edge) drags the column's width, at least the minimum and at most what the other columns
// leave; the release sets "width" on the column's cells, a layout-only change of the page.

#include "kit/richtext/view/block_component.h"

namespace velumo::kit::richtext {

class TableComponent : public BlockComponent {
public:
    // The column edge being dragged (no table while none is), shared by the grips and the boxes so that it
    // outlives a layout made during the drag.
    struct ColumnDrag {
        NodeId table = 0;
        qreal edge = 0;
    };

    using BlockComponent::BlockComponent;
    std::unique_ptr<BlockBox> layout(const Node& node, const LayoutContext& context, const Path& relativePath, qreal x,
                                     qreal y, qreal width) const override;
    qreal estimateHeight(const Node& node, const EditorStyle& style, qreal width) const override;

private:
    std::shared_ptr<ColumnDrag> m_drag = std::make_shared<ColumnDrag>();
};

// The text alignment of an "aligns" entry; none for an entry that sets none.
std::optional<Qt::Alignment> tableColumnAlignment(const QString& align);

} // namespace velumo::kit::richtext
