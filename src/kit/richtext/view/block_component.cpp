/*
 * Supplies block heights before layout and boxes at layout. Estimates work from text lengths and
 * average character widths, so they build no TextBox. Layout runs through
 * LayoutContext::layoutNode, which asks the registry for the node's component; a component can
 * call back into the context, where textBox applies its configuration and layoutChildren recurses
 * into the child nodes. The lookup ends in a fallback component, so layoutNode needs no null
 * check. The measured widths sit in one static list without a lock, which ties estimation to a
 * single thread.
 */
#include "kit/richtext/view/block_component.h"

#include "kit/richtext/view/components/text_components.h"

#include <QFontMetricsF>
#include <algorithm>
#include <vector>

namespace velumo::kit::richtext {

namespace {

// A node of a type nobody registered, without text: a thin strip that keeps its place.
class EmptyComponent : public BlockComponent {
public:
    std::unique_ptr<BlockBox> layout(const Node& node, const LayoutContext&, const Path& relativePath, qreal x,
                                     qreal y, qreal width) const override
    {
        auto box = std::make_unique<BlockBox>();
        box->node = &node;
        box->relativePath = relativePath;
        box->rect = QRectF(x, y, width, 8);
        return box;
    }
    qreal estimateHeight(const Node&, const EditorStyle&, qreal) const override { return 8; }
};

} // namespace

qreal estimateTextLines(int length, const QFont& font, qreal width)
{
    // Averages are kept per font: estimation runs for thousands of blocks in a handful of fonts, and comparing
    // fonts costs far less than making their keys. A page's fonts are few; the list starts over when the
    // fonts of many looks have piled up.
    static std::vector<std::pair<QFont, qreal>> averages;
    auto it = std::find_if(averages.begin(), averages.end(), [&](const auto& known) { return known.first == font; });
    if (it == averages.end()) {
        if (averages.size() >= 64)
            averages.clear();
        // The iterator is taken anew after this, because clear and emplace_back can leave the old
        // one invalid.
        averages.emplace_back(font, QFontMetricsF(font).averageCharWidth());
        it = averages.end() - 1;
    }
    // With 250 characters, a width of 700 and an average of 7, a line holds 100 characters and 2.5
    // rounds up to 3 lines. Both lower bounds of 1 keep the divisions valid for a zero average or
    // a negative width, and empty text still counts as one line.
    const qreal perLine = std::max<qreal>(1, width / std::max<qreal>(1, it->second));
    return std::max<qreal>(1, std::ceil(length / perLine));
}

qreal BlockComponent::estimateHeight(const Node& node, const EditorStyle& style, qreal width) const
{
    const TextStyle text = m_configuration.textStyleOf(node, style.body);
    const QMarginsF padding = m_configuration.paddingOf(node);
    const qreal pitch = style.fixedLinePitch > 0
        ? style.fixedLinePitch
        : (text.lineHeight > 0 ? text.lineHeight * pixelSizeOf(text.font) : QFontMetricsF(text.font).lineSpacing());
    // Summed from the stored runs: building a Delta for each of thousands of blocks costs too much here.
    int length = 0;
    for (const Value& run : node.attribute(QStringLiteral("delta")).list())
        length += int(run.map().value(QStringLiteral("insert")).textOrEmpty().size());
    qreal height = padding.top() + padding.bottom() + pitch * estimateTextLines(length, text.font, width);
    // Children are estimated by this same component, not by the one registered for their type,
    // since no registry is at hand here. Each level is taken as 24 narrower; deep nesting may push
    // the width below zero, which estimateTextLines tolerates.
    for (const NodePtr& child : node.children())
        height += estimateHeight(*child, style, width - 24);
    return height;
}

std::unique_ptr<BlockBox> LayoutContext::layoutNode(const Node& node, const Path& relativePath, qreal x, qreal y,
                                                    qreal width) const
{
    return registry.componentFor(node).layout(node, *this, relativePath, x, y, width);
}

qreal LayoutContext::layoutChildren(BlockBox& box, qreal x, qreal y, qreal width) const
{
    // The box must already have its node and relativePath set: child paths are built from them.
    // Each child starts at the bottom of the one before, and without children y comes back
    // unchanged.
    for (int i = 0; i < box.node->childCount(); ++i) {
        Path path = box.relativePath;
        path.append(i);
        auto child = layoutNode(*box.node->child(i), path, x, y, width);
        y = child->rect.bottom();
        box.children.push_back(std::move(child));
    }
    return y;
}

std::unique_ptr<TextBox> LayoutContext::textBox(const Node& node, const BlockConfiguration& configuration,
                                                qreal width, bool forceTextStyle) const
{
    TextBox::Params params;
    params.style = &style;
    params.textStyle = configuration.textStyleOf(node, style.body);
    // Set after the configuration's style, so a header row is bold whatever weight that style
    // chose.
    if (bold)
        params.textStyle.font.setWeight(QFont::Bold);
    params.alignment = alignment ? *alignment : configuration.alignmentOf(node);
    params.width = width;
    params.linePitch = style.fixedLinePitch;
    if (node.id() == caretNode || onlyBlock)
        params.placeholder = configuration.placeholderOf(node);
    params.decorator = decorator;
    params.preedit = preedit;
    params.forceTextStyle = forceTextStyle;
    params.linkClick = linkClick;
    return std::make_unique<TextBox>(node, params);
}

ComponentRegistry::ComponentRegistry()
    : m_fallbackText(std::make_shared<TextBlockComponent>()), m_fallbackEmpty(std::make_shared<EmptyComponent>())
{
}

void ComponentRegistry::add(const QString& type, std::shared_ptr<BlockComponent> component)
{
    m_components.insert(type, std::move(component));
}

void ComponentRegistry::remove(const QString& type)
{
    m_components.remove(type);
}

BlockComponent* ComponentRegistry::find(const QString& type) const
{
    // An unknown type yields an empty shared_ptr and so nullptr. The registry keeps the ownership:
    // the pointer may dangle once the type is removed or added again.
    return m_components.value(type).get();
}

const BlockComponent& ComponentRegistry::componentFor(const Node& node) const
{
    if (BlockComponent* component = m_components.value(node.type()).get())
        return *component;
    return node.hasDelta() ? *m_fallbackText : *m_fallbackEmpty;
}

} // namespace velumo::kit::richtext
