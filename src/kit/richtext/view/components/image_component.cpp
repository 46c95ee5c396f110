/*
 * Sizes, places and paints a picture block and lets the user resize it with the mouse. The layout
 * works out the frame from the node's attributes and the available width, then attaches a hot spot
 * for the corner. Dragging only writes the size to a record shared with the boxes, which paint it
 * as an outline. The document changes once, on release, through a transaction.
 */
#include "kit/richtext/view/components/image_component.h"

#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/image_cache.h"
#include "kit/richtext/view/text_navigation.h"

#include <QPainter>

namespace velumo::kit::richtext {

namespace {

const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
constexpr qreal kPlaceholderHeight = 120;
constexpr qreal kMinimumSide = 24;

class ImageBox : public BlockBox {
public:
    QImage image;
    QString alt;
    QRectF frame;
    std::shared_ptr<const ImageComponent::SizeDrag> drag;

    void paintBehind(QPainter& painter, const PaintContext& context) const override
    {
        painter.save();
        if (!image.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(frame, image);
        } else {
            QColor line = context.style.body.color;
            line.setAlphaF(0.2);
            painter.setPen(QPen(line, 1, Qt::DashLine));
            painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
            painter.setPen(context.style.placeholderColor);
            painter.drawText(frame, Qt::AlignCenter | Qt::TextWordWrap, alt);
        }
        if (context.selected)
            painter.fillRect(frame, context.style.selectionColor);
        // The record is shared by the boxes of this component, so the id decides which of them
        // draws the outline. The picture itself keeps its laid-out size meanwhile.
        if (drag && drag->image == node->id()) {
            painter.setPen(QPen(context.style.cursorColor, 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(frame.topLeft(), drag->size));
        }
        // The visible corner mark is 8 units wide, smaller than the hot spot around it, which is
        // 16 wide and reaches 4 units past the corner.
        if (context.selected && context.state.isEditable())
            painter.fillRect(QRectF(frame.bottomRight() - QPointF(8, 8), QSizeF(8, 8)), context.style.cursorColor);
        painter.restore();
    }
};

} // namespace

std::unique_ptr<BlockBox> ImageComponent::layout(const Node& node, const LayoutContext& context,
                                                 const Path& relativePath, qreal x, qreal y, qreal width) const
{
    auto box = std::make_unique<ImageBox>();
    box->node = &node;
    box->relativePath = relativePath;
    const QMarginsF padding = m_configuration.paddingOf(node);
    // The lower bound also keeps the range valid for the clamp in sizeFor, whose upper limit is
    // this width.
    const qreal available = std::max<qreal>(kMinimumSide, width - padding.left() - padding.right());
    const QString url = node.attribute(QStringLiteral("url")).textOrEmpty();
    if (context.images)
        box->image = context.images->image(url);
    box->alt = node.attribute(QStringLiteral("alt")).textOrEmpty();
    if (box->alt.isEmpty())
        box->alt = url;

    QSizeF size = box->image.isNull() ? QSizeF(available, kPlaceholderHeight) : QSizeF(box->image.size());
    const auto setWidth = node.attribute(kWidth).number();
    const auto setHeight = node.attribute(kHeight).number();
    // A width without a height keeps the proportions: an 800 by 400 picture set to 400 wide
    // becomes 400 by 200. Values of zero or below count as not set.
    if (setWidth && *setWidth > 0) {
        const qreal ratio = size.height() / std::max<qreal>(1, size.width());
        size = QSizeF(*setWidth, setHeight && *setHeight > 0 ? *setHeight : *setWidth * ratio);
    } else if (setHeight && *setHeight > 0) {
        size.setHeight(*setHeight);
    }
    // Too wide a size is scaled down in both directions: 1000 by 500 in a width of 600 becomes 600
    // by 300. This applies to set sizes too, and it keeps the alignment offsets below from going
    // negative.
    if (size.width() > available)
        size = QSizeF(available, size.height() * available / size.width());
    qreal left = x + padding.left();
    const Qt::Alignment alignment = m_configuration.alignmentOf(node);
    if (alignment & Qt::AlignHCenter)
        left += (available - size.width()) / 2;
    else if (alignment & Qt::AlignRight)
        left += available - size.width();
    box->frame = QRectF(QPointF(left, y + padding.top()), size);
    box->rect = QRectF(x, y, width, box->frame.bottom() + padding.bottom() - y);

    // The handlers keep the id instead of the node, so that the release can look the block up in
    // the document as it is then.
    const NodeId id = node.id();
    const QSizeF start = size;
    box->drag = m_drag;
    std::shared_ptr<SizeDrag> drag = m_drag;
    HotSpot handle;
    handle.rect = QRectF(box->frame.bottomRight() - QPointF(12, 12), QSizeF(16, 16));
    handle.cursor = Qt::SizeFDiagCursor;
    // The handle exists only on the selected image of an editable page.
    handle.active = [id](const EditorState& state) {
        const Node* selected = selectedBlock(state.document(), state.selection());
        return state.isEditable() && selected && selected->id() == id;
    };
    handle.press = [](EditorWidget& editor) { return editor.state().isEditable(); };
    // The delta is added to the laid-out size, not to the previous drag size, so it has to be the
    // whole movement since the press. From 300 by 200 with 600 available, a delta of (400, -190)
    // gives 600 by 24.
    auto sizeFor = [start, available](QPointF delta) {
        const qreal w = std::clamp(start.width() + delta.x(), kMinimumSide, available);
        const qreal h = std::max(kMinimumSide, start.height() + delta.y());
        return QSizeF(w, h);
    };
    handle.drag = [drag, sizeFor, id](EditorWidget& editor, QPointF delta) {
        *drag = SizeDrag{id, sizeFor(delta)};
        editor.repaintNode(id);
    };
    // Clears the shared record before repainting so that the outline disappears, even if the block
    // has been deleted during the drag; in that case no size is applied.
    handle.release = [drag, sizeFor, id](EditorWidget& editor, QPointF delta) {
        *drag = SizeDrag{};
        editor.repaintNode(id);
        EditorState& state = editor.state();
        const Node* target = state.document().nodeById(id);
        if (!target)
            return;
        const QSizeF size = sizeFor(delta);
        Transaction transaction = state.transaction();
        transaction.updateAttributes(target->path(), {{kWidth, qRound(size.width()) * 1.0},
                                                      {kHeight, qRound(size.height()) * 1.0}});
        state.apply(transaction);
    };
    box->hotSpots.push_back(std::move(handle));
    return box;
}

// Works without the picture and ignores the width, so it can differ from the layout: a set height
// of 500 counts in full even if the picture is later scaled down to fit.
qreal ImageComponent::estimateHeight(const Node& node, const EditorStyle&, qreal) const
{
    const QMarginsF padding = m_configuration.paddingOf(node);
    const auto height = node.attribute(kHeight).number();
    return padding.top() + padding.bottom() + (height && *height > 0 ? *height : 240);
}

} // namespace velumo::kit::richtext
