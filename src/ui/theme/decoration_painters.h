#pragma once
// The small painters of the paper decorations. Each draws into the area (0, 0)–(size) of the painter
// (or the rectangle given), deterministic, without keeping state. QtGui only.

#include <QColor>
#include <QSizeF>
#include <QString>

class QPainter;
class QRectF;

namespace velumo {

struct Palette;

// The azulejo tile band, 18 high: a 16-pixel band of tiles (a dot and four quarter discs per 16-pixel
// square) over a light or dark ground, and a 2-pixel rule in the tile colour below it.
void paintTileBand(QPainter& painter, double width, bool dark);

// The double frame around the xuan editor page, open at the bottom: two 1-pixel lines inset 16 pixels
// from the sides and 12 from the top.
void paintFrame(QPainter& painter, const QSizeF& size, const QColor& color);

// Leather stitches: dashes 4 long every 7 pixels, 1.5 wide, along the rectangle inset 6 pixels.
void paintStitches(QPainter& painter, const QSizeF& size, const QColor& color);

// The curled bottom-right corner of a paper sheet, in the square (0, 0)–(side, side): the desk colour
// (paper2) under the corner and a shaded flap folded over it.
void paintCurl(QPainter& painter, double side, const Palette& palette);

// The shadow of the leather binding along the left edge: a horizontal fade from brown to clear over rect.
void paintBindingShadow(QPainter& painter, const QRectF& rect, bool dark);

// The title-bar seal in a 16 × 16 box at rect: filled in color with a light glyph, or outlined in color with
// the glyph in color; glyph at 10 pixels, weight 600, in the painter's font family.
void paintTitleSeal(QPainter& painter, const QRectF& rect, const QString& glyph, bool filled, const QColor& color);

} // namespace velumo
