#pragma once
// List blocks: bulleted, numbered and to-do items. An item shows a marker (bullet, number or checkbox)
// left of its text and nests its children below the text, indented by the marker's width. Numbered items
// count on from the first numbered item of their run of siblings: from its "number" when set, else from 1.
// A run is one list: an item whose "marker" differs from its previous sibling's starts a run of its own
// (lists written side by side with different markers); a number is shown with the marker ")" when the
// item has it, else with ".". The to-do checkbox comes from a CheckboxBuilder; clicking it flips the node's
// "checked" attribute (only while the editor is editable).

#include "kit/richtext/view/components/text_components.h"

namespace velumo::kit::richtext {

struct CheckboxBuilder {
    // Width of the area left of the text that holds the box and takes its clicks.
    qreal width = 26;
    // Paints the box into the area (as high as the item's first line).
    std::function<void(QPainter&, const QRectF& area, const Node& node, const EditorStyle& style)> paint;
};

class ListComponent : public BlockComponent {
public:
    enum class Kind { bulleted, numbered, todo };

    ListComponent(Kind kind, BlockConfiguration configuration, CheckboxBuilder checkbox = {});
    std::unique_ptr<BlockBox> layout(const Node& node, const LayoutContext& context, const Path& relativePath, qreal x,
                                     qreal y, qreal width) const override;
    qreal estimateHeight(const Node& node, const EditorStyle& style, qreal width) const override;

    Kind kind() const { return m_kind; }
    void setCheckbox(CheckboxBuilder checkbox) { m_checkbox = std::move(checkbox); }

private:
    qreal markerWidth() const { return m_kind == Kind::todo ? m_checkbox.width : 24; }

    Kind m_kind;
    CheckboxBuilder m_checkbox;
};

// The standard list configuration with the placeholder shown in an empty item.
BlockConfiguration listConfiguration(const QString& placeholder);
// The kit's own checkbox: a rounded square, filled with a tick when checked.
CheckboxBuilder standardCheckbox();
// The number shown by a numbered item, given its index among its siblings.
int numberedItemNumber(const Node& node, int index);
// Whether `node`, standing right after `previous`, is an item of the same list: of its type, with its marker.
bool isSameList(const Node& previous, const Node& node);
// Whether a node type is one of the three list types.
bool isListType(const QString& type);

} // namespace velumo::kit::richtext
