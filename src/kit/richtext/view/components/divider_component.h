#pragma once
// The divider: a thin horizontal rule with room above and below. It has no text.

#include "kit/richtext/view/block_component.h"

namespace velumo::kit::richtext {

class DividerComponent : public BlockComponent {
public:
    using BlockComponent::BlockComponent;
    std::unique_ptr<BlockBox> layout(const Node& node, const LayoutContext& context, const Path& relativePath, qreal x,
                                     qreal y, qreal width) const override;
    qreal estimateHeight(const Node&, const EditorStyle&, qreal) const override { return kHeight; }

    static constexpr qreal kHeight = 24;
};

} // namespace velumo::kit::richtext
