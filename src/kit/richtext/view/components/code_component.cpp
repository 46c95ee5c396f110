/*
 * Lays out, paints and styles blocks of preformatted text. The layout places the text first and
 * then fits the frame and the block's rectangle around it, so the order of its steps matters. The
 * box keeps that frame for painting, and a separate estimate gives a height without laying out
 * text. The look of raw blocks comes from the configuration built at the end, not from the layout.
 */
#include "kit/richtext/view/components/code_component.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace velumo::kit::richtext {

namespace {

const QMarginsF kInner(12, 10, 12, 10);

// A height rounded up to whole pitches (as it is without a pitch).
qreal roundUp(qreal height, qreal pitch)
{
    // The small tolerance keeps a rounding error from adding a whole pitch: with a pitch of 24, a
    // height of 72.00001 stays 72, while 73 becomes 96.
    return pitch > 0 ? std::ceil(height / pitch - 1e-6) * pitch : height;
}

class CodeBox : public BlockBox {
public:
    QRectF frame;

    void paintBehind(QPainter& painter, const PaintContext& context) const override
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = context.style.body.color;
        border.setAlphaF(0.15);
        painter.setPen(QPen(border, 1));
        painter.setBrush(context.style.codeBackground);
        // The half-unit inset keeps the one-unit border, which is centred on its path, inside the
        // frame.
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.restore();
    }
};

} // namespace

CodeComponent::CodeComponent(bool raw, BlockConfiguration configuration)
    : BlockComponent(std::move(configuration)), m_raw(raw)
{
}

std::unique_ptr<BlockBox> CodeComponent::layout(const Node& node, const LayoutContext& context,
                                                const Path& relativePath, qreal x, qreal y, qreal width) const
{
    auto box = std::make_unique<CodeBox>();
    box->node = &node;
    box->relativePath = relativePath;
    const QMarginsF padding = m_configuration.paddingOf(node);
    const qreal pitch = context.style.fixedLinePitch;
    // The height stays 0 until the text has been laid out and its height is known.
    box->frame = QRectF(x + padding.left(), y + padding.top(), width - padding.left() - padding.right(), 0);
    const qreal textWidth = std::max<qreal>(20, box->frame.width() - kInner.left() - kInner.right());
    box->text = context.textBox(node, m_configuration, textWidth, true);
    // On a fixed pitch the text lines start on a multiple of it and the block takes whole pitches, so the
    // blocks after it stay on the same grid.
    const qreal textTop = pitch > 0 ? std::ceil((padding.top() + kInner.top()) / pitch) * pitch
                                    : padding.top() + kInner.top();
    // Moves the frame along with the text. With a pitch of 24 and a top padding of 6, the text
    // starts at 24 instead of 16 and the frame at 14, so the extra 8 falls above the frame.
    box->frame.moveTop(y + textTop - kInner.top());
    box->textOrigin = QPointF(box->frame.left() + kInner.left(), y + textTop);
    box->frame.setHeight(kInner.top() + box->text->height() + kInner.bottom());
    box->rect = QRectF(x, y, width, roundUp(box->frame.bottom() + padding.bottom() - y, pitch));
    return box;
}

qreal CodeComponent::estimateHeight(const Node& node, const EditorStyle& style, qreal) const
{
    const TextStyle text = m_configuration.textStyleOf(node, style.body);
    const QMarginsF padding = m_configuration.paddingOf(node);
    // Counts line breaks only, so lines that wrap are not in the estimate; empty text counts as
    // one line.
    const int lines = int(node.delta().plainText().count(QLatin1Char('\n'))) + 1;
    const qreal pitch = style.fixedLinePitch > 0
        ? style.fixedLinePitch
        : (text.lineHeight > 0 ? text.lineHeight * pixelSizeOf(text.font) : QFontMetricsF(text.font).lineSpacing());
    return roundUp(padding.top() + padding.bottom() + kInner.top() + kInner.bottom() + lines * pitch,
                   style.fixedLinePitch);
}

BlockConfiguration codeConfiguration(bool raw)
{
    BlockConfiguration configuration;
    configuration.padding = [](const Node&) { return QMarginsF(0, 6, 0, 6); };
    configuration.textStyle = [raw](const Node&, const TextStyle& body) {
        TextStyle style = body;
        style.font = QFont(QStringLiteral("DejaVu Sans Mono"));
        style.font.setStyleHint(QFont::Monospace);
        // Scales the body size by 13/15, so 15 gives 13 and 16 gives 14; the lower bound keeps the
        // size positive, as QFont requires.
        style.font.setPixelSize(std::max(1, qRound(pixelSizeOf(body.font) * 13.0 / 15.0)));
        style.lineHeight = 1.6;
        if (raw)
            style.color.setAlphaF(0.65);
        return style;
    };
    return configuration;
}

} // namespace velumo::kit::richtext
