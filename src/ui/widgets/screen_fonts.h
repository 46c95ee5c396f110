#pragma once
// Fonts of the workspace screens: the interface font at a pixel size and a CSS-style weight (400 regular,
// 500 medium, 600 semi-bold, 700 bold). QtGui only.

#include "ui/theme/font_weight.h"

#include <QFont>

namespace velumo {

// `base` at `pixelSize` (fractional sizes are kept) and, when given, the CSS weight.
QFont sizedFont(QFont base, double pixelSize, int weight = 0);

} // namespace velumo
