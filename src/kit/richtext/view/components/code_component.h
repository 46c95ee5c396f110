#pragma once
// Code and raw blocks: a box in a monospace font hosting the node's editable text, line breaks included.
// Raw blocks (Markdown held as source) draw their text in a muted colour. Under the editor's fixed line
// pitch the lines keep the pitch, start on a multiple of it and the block is a whole number of pitches high.

#include "kit/richtext/view/block_component.h"

namespace velumo::kit::richtext {

class CodeComponent : public BlockComponent {
public:
    CodeComponent(bool raw, BlockConfiguration configuration);
    std::unique_ptr<BlockBox> layout(const Node& node, const LayoutContext& context, const Path& relativePath, qreal x,
                                     qreal y, qreal width) const override;
    qreal estimateHeight(const Node& node, const EditorStyle& style, qreal width) const override;
    bool raw() const { return m_raw; }

private:
    bool m_raw;
};

// The standard configuration: monospace text, padding around the box.
BlockConfiguration codeConfiguration(bool raw);

} // namespace velumo::kit::richtext
