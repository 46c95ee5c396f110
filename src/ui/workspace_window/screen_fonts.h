#pragma once
// Fonts of the workspace screens: the interface font at a pixel size and a CSS-style weight (400 regular,
// 500 medium, 600 semi-bold, 700 bold). QtGui only.

#include <QFont>

namespace velumo {

// Qt's weight for a CSS weight (100 … 900).
QFont::Weight cssWeight(int weight);

// `base` at `pixelSize` (fractional sizes are kept) and, when given, the CSS weight.
QFont sizedFont(QFont base, double pixelSize, int weight = 0);

} // namespace velumo
