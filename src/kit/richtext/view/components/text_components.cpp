/*
 * Lays out blocks made of a text followed by indented children, and builds the configurations that
 * set their padding, placeholder and style. The layout is shared: a quote changes only the room
 * left of the text and the kind of box, whose painting adds the bar. Heading padding, placeholder
 * and font size all follow from the clamped level.
 */
#include "kit/richtext/view/components/text_components.h"

#include <QPainter>

namespace velumo::kit::richtext {

namespace {

class QuoteBox : public BlockBox {
public:
    void paintBehind(QPainter& painter, const PaintContext& context) const override
    {
        // The bar ends with the quote's own text and does not run on beside its children.
        const qreal bottom = text ? textOrigin.y() + text->height() : rect.bottom();
        QColor bar = context.style.body.color;
        bar.setAlphaF(0.25);
        painter.fillRect(QRectF(rect.left() + 2, textOrigin.y(), 3, bottom - textOrigin.y()), bar);
    }
};

} // namespace

int headingLevel(const Node& node)
{
    const auto level = node.attribute(QStringLiteral("level")).integer();
    // A missing level gives 1, a stored 0 gives 1 and 9 gives 6, which keeps the scale lookup in
    // headingConfiguration() within its six entries.
    return level ? int(std::clamp<qint64>(*level, 1, 6)) : 1;
}

std::unique_ptr<BlockBox> TextBlockComponent::layout(const Node& node, const LayoutContext& context,
                                                     const Path& relativePath, qreal x, qreal y, qreal width) const
{
    auto box = makeBox();
    box->node = &node;
    box->relativePath = relativePath;
    const QMarginsF padding = m_configuration.paddingOf(node);
    const qreal indent = textIndent();
    // The floor of 20 keeps a deeply nested block from getting a zero or negative text width.
    const qreal textWidth = std::max<qreal>(20, width - padding.left() - padding.right() - indent);
    box->text = context.textBox(node, m_configuration, textWidth);
    box->textOrigin = QPointF(x + padding.left() + indent, y + padding.top());
    qreal bottom = box->textOrigin.y() + box->text->height();
    // Children are indented from the block's x, not from its text, so neither the padding nor the
    // quote's indent moves them.
    bottom = context.layoutChildren(*box, x + kChildIndent, bottom, std::max<qreal>(20, width - kChildIndent));
    box->rect = QRectF(x, y, width, bottom + padding.bottom() - y);
    return box;
}

std::unique_ptr<BlockBox> QuoteComponent::makeBox() const
{
    return std::make_unique<QuoteBox>();
}

BlockConfiguration paragraphConfiguration()
{
    BlockConfiguration configuration;
    configuration.padding = [](const Node&) { return QMarginsF(0, 4, 0, 4); };
    return configuration;
}

BlockConfiguration headingConfiguration()
{
    BlockConfiguration configuration;
    configuration.placeholder = [](const Node& node) {
        return QStringLiteral("Heading %1").arg(headingLevel(node));
    };
    configuration.padding = [](const Node& node) {
        return QMarginsF(0, headingLevel(node) <= 2 ? 14 : 8, 0, 4);
    };
    configuration.textStyle = [](const Node& node, const TextStyle& body) {
        static const qreal kScale[] = {1.6, 1.27, 1.1, 1.0, 1.0, 1.0};
        TextStyle style = body;
        // A level 2 heading over a 15 pixel body gives 19.05, rounded to 19. The lower bound of 1
        // is there because Qt accepts only positive pixel sizes.
        const qreal size = pixelSizeOf(body.font) * kScale[headingLevel(node) - 1];
        style.font.setPixelSize(std::max(1, qRound(size)));
        style.font.setWeight(QFont::DemiBold);
        style.lineHeight = 1.45;
        return style;
    };
    return configuration;
}

BlockConfiguration quoteConfiguration()
{
    BlockConfiguration configuration = paragraphConfiguration();
    configuration.textStyle = [](const Node&, const TextStyle& body) {
        TextStyle style = body;
        style.color.setAlphaF(0.7);
        return style;
    };
    return configuration;
}

} // namespace velumo::kit::richtext
