#pragma once
// Text blocks: paragraph, heading and quote. Each shows its node's text and lays its children out below
// it, indented.

#include "kit/richtext/view/block_component.h"

namespace velumo::kit::richtext {

class TextBlockComponent : public BlockComponent {
public:
    using BlockComponent::BlockComponent;
    std::unique_ptr<BlockBox> layout(const Node& node, const LayoutContext& context, const Path& relativePath, qreal x,
                                     qreal y, qreal width) const override;

protected:
    // Room left of the text (the quote's bar).
    virtual qreal textIndent() const { return 0; }
    virtual std::unique_ptr<BlockBox> makeBox() const { return std::make_unique<BlockBox>(); }
};

class QuoteComponent : public TextBlockComponent {
public:
    using TextBlockComponent::TextBlockComponent;

protected:
    qreal textIndent() const override { return 16; }
    std::unique_ptr<BlockBox> makeBox() const override;
};

// The standard configurations: a paragraph, a heading sized by its "level" (1 to 6, missing counts as 1),
// and a quote in a muted colour.
BlockConfiguration paragraphConfiguration();
BlockConfiguration headingConfiguration();
BlockConfiguration quoteConfiguration();

// The heading level of a node, 1 to 6.
int headingLevel(const Node& node);

// Indentation of nested children.
constexpr qreal kChildIndent = 24;

} // namespace velumo::kit::richtext
