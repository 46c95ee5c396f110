/*
 * Gives a divider block a box of constant height over the full width offered and paints its rule
 * from the vertical centre, one unit thick.
 */
#include "kit/richtext/view/components/divider_component.h"

#include <QPainter>

namespace velumo::kit::richtext {

namespace {

class DividerBox : public BlockBox {
public:
    void paintBehind(QPainter& painter, const PaintContext& context) const override
    {
        QColor color = context.style.body.color;
        color.setAlphaF(0.2);
        painter.fillRect(QRectF(rect.left(), rect.center().y(), rect.width(), 1), color);
        // Painted after the rule and over the whole block, because there is no text that could
        // show the selection.
        if (context.selected)
            painter.fillRect(rect, context.style.selectionColor);
    }
};

} // namespace

std::unique_ptr<BlockBox> DividerComponent::layout(const Node& node, const LayoutContext&, const Path& relativePath,
                                                   qreal x, qreal y, qreal width) const
{
    auto box = std::make_unique<DividerBox>();
    box->node = &node;
    box->relativePath = relativePath;
    box->rect = QRectF(x, y, width, kHeight);
    return box;
}

} // namespace velumo::kit::richtext
