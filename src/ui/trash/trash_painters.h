#pragma once
// The painters of the trash screens: the dashed (or solid) border of dashed cards and trays, the 16-px grid
// paper, the diagonal stripes, and the small glyph of each trash style in the style switcher. Each paints
// into a box of the given size with its top-left corner at the painter's origin. QtGui only.

#include "ui/trash/trash_look.h"

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

class QPainter;

namespace velumo {

// The border's path, `strokeWidth` / 2 inside the box with corners rounded by `radius`. With `openBottom` it
// runs from the bottom left up, over the top and down to the bottom right, and is not closed.
QPainterPath dashedBorderPath(const QSizeF& size, double radius, double strokeWidth, bool openBottom);
// Each contour of `path` cut into dashes `on` long, one starting every `on + off` along the contour; the
// last dash is cut at the contour's end.
QPainterPath dashedPath(const QPainterPath& path, double on = 4, double off = 3);
// Strokes the border with `strokeWidth` in `color`, whole or (`dashed`) as 4-px dashes 3 px apart.
void paintDashedBorder(QPainter& painter, const QSizeF& size, const QColor& color, double radius, double strokeWidth,
                       bool dashed, bool openBottom);
// 1-px lines in `color` at x = 0.5, 16.5, … and y = 0.5, 16.5, … inside the box.
void paintGridPaper(QPainter& painter, const QSizeF& size, const QColor& color);
// 1-px diagonals in `color` from (a, 0) to (a − height, height) for a = 0, 14, 28, …, clipped to the box.
void paintStripes(QPainter& painter, const QSizeF& size, const QColor& color);
// The 16 × 12 glyph of a style in `color`; the dim glyph's bar takes the palette's surface.
void paintStyleGlyph(QPainter& painter, const QSizeF& size, TrashStyle style, const Palette& palette, const QColor& color);

} // namespace velumo
