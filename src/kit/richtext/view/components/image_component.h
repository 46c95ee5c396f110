#pragma once
// The image block: the picture of the node's "url" (a local file path; remote addresses are not fetched
// and show the "alt" text in a frame), at the node's "width" and "height" when set, else at its intrinsic
// size limited to the available width, placed by the configuration's alignment (the standard configuration
// reads the node's "align": "left", "center" or "right"). While the image is selected as a whole in an
// editable editor, a handle at the bottom-right corner resizes it; the resize only sets "width" and
// "height" (a layout-only change).

#include "kit/richtext/view/block_component.h"

namespace velumo::kit::richtext {

class ImageComponent : public BlockComponent {
public:
    // The size being dragged (no image while none is), shown as an outline until the release applies it;
    // shared by the handles and the boxes so that it outlives a layout made during the drag.
    struct SizeDrag {
        NodeId image = 0;
        QSizeF size;
    };

    using BlockComponent::BlockComponent;
    std::unique_ptr<BlockBox> layout(const Node& node, const LayoutContext& context, const Path& relativePath, qreal x,
                                     qreal y, qreal width) const override;
    qreal estimateHeight(const Node& node, const EditorStyle& style, qreal width) const override;

private:
    std::shared_ptr<SizeDrag> m_drag = std::make_shared<SizeDrag>();
};

} // namespace velumo::kit::richtext
