/*
 * Takes over the drawing of a few control outlines and passes the other primitives to the wrapped
 * style. drawPrimitive first decides whether the element is one it handles, then reads the
 * widget's theme palette and draws outline, fill and mark in that order. Painter changes sit
 * between save and restore, so the caller's painter comes back as it was.
 */
#include "ui/theme/control_style_p.h"

#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace velumo {

ControlStyle::ControlStyle(const QString& platformStyle) : QProxyStyle(platformStyle) {}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const bool indicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
    // A focused line edit is left to the wrapped style, which draws its own focus look.
    const bool frame = element == PE_FrameLineEdit && !(option->state & State_HasFocus);
    // The theme palette is looked up through the widget, so without one the wrapped style draws.
    if (!widget || !(indicator || frame)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Palette& palette = *Palette::of(widget);
    const bool enabled = option->state & State_Enabled;
    const QColor outline = enabled ? palette.muted : withAlpha(palette.muted, 0.6);
    // The half-pixel inset centres the 1-pixel pen on pixels: a 16-wide rect gives a box from 0.5
    // to 15.5, and the stroke fills 0 to 16 exactly.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(outline, 1));
    if (frame) {
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 2, 2);
    } else {
        const QColor mark = enabled ? palette.text : palette.muted;
        painter->setBrush(option->palette.base());
        if (element == PE_IndicatorRadioButton) {
            painter->drawEllipse(box);
            if (option->state & State_On) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(mark);
                // These are radii, so a 15-wide box gets a dot about 6.6 across.
                painter->drawEllipse(box.center(), box.width() * 0.22, box.height() * 0.22);
            }
        } else {
            painter->drawRoundedRect(box, 2, 2);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(mark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QRectF inner = box.adjusted(3, 3, -3, -3);
            // On draws a tick and NoChange, the partly checked state, a bar; an unchecked box
            // stays empty.
            if (option->state & State_On) {
                QPainterPath tick;
                tick.moveTo(inner.left(), inner.center().y());
                tick.lineTo(inner.left() + inner.width() * 0.4, inner.bottom());
                tick.lineTo(inner.right(), inner.top());
                painter->drawPath(tick);
            } else if (option->state & State_NoChange) {
                painter->drawLine(QPointF(inner.left(), inner.center().y()), QPointF(inner.right(), inner.center().y()));
            }
        }
    }
    painter->restore();
}

} // namespace velumo
