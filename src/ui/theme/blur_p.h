#pragma once
// Soft shadows of shapes: the shape filled in one colour and blurred with a Gaussian, drawn under the
// painter's current transform. Shared by the box-shadow and curl painters.

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace velumo {

// The standard deviation that a blur radius stands for.
double blurSigma(double blurRadius);

// Fills path with color, blurred by a Gaussian of standard deviation sigma (0: unblurred).
void paintBlurredPath(QPainter& painter, const QPainterPath& path, const QColor& color, double sigma);

// The same for a rounded rectangle, at a cost that does not grow with its size: the shadow of a smaller
// rectangle (just larger than its blurred corners) is blurred once, kept, and drawn in nine slices whose
// middle row and column are stretched (away from the corners the blur of a rectangle does not change along
// its edges). Small rectangles go through paintBlurredPath.
void paintBlurredRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double sigma);

} // namespace velumo
