/*
 * Paints a popup's surroundings in one of two ways: rounded shadows, each shifted and blurred
 * through the shared blur painter, or a plain filled and outlined rectangle.
 */
#include "ui/theme/box_shadow.h"

#include "ui/theme/blur_p.h"

#include <QPainter>
#include <QPainterPath>

namespace velumo {

void paintBoxShadows(QPainter& painter, const QRectF& box, double radius, const QList<BoxShadow>& shadows)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const BoxShadow& shadow : shadows)
        paintBlurredRoundedRect(painter, box.translated(shadow.offset), radius, shadow.color,
                                blurSigma(shadow.blurRadius));
    painter.restore();
}

void paintOpaqueBox(QPainter& painter, const QRect& box, const QColor& background, const QColor& line)
{
    painter.fillRect(box, background);
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's size, so 10 by 10 is drawn as 9
    // by 9.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

} // namespace velumo
