#pragma once
// Box shadows of popups, pickers and paper sheets, and their painter; the plain box that popups and
// pickers draw instead in an opaque window, where no shadow can show. QtGui only.

#include <QColor>
#include <QList>
#include <QPointF>

class QPainter;
class QRect;
class QRectF;

namespace velumo {

struct BoxShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;   // 0: a hard, unblurred shadow

    bool operator==(const BoxShadow&) const = default;
};

// Paints the shadows (first to last) of a rounded box; the box itself is not painted. A blurred shadow is
// a Gaussian blur of the offset box with a standard deviation of blurRadius × 0.57735 + 0.5.
void paintBoxShadows(QPainter& painter, const QRectF& box, double radius, const QList<BoxShadow>& shadows);

// A square box without shadow: `box` filled with `background` and outlined, inside, by one pixel of `line`.
void paintOpaqueBox(QPainter& painter, const QRect& box, const QColor& background, const QColor& line);

} // namespace velumo
