#pragma once
// Font weights given as CSS numbers (100 … 900: 400 regular, 500 medium, 600 semi-bold, 700 bold), as the
// themes and the screens state them, in Qt's own weight scale (0 … 99), which is what QFont and
// QTextCharFormat take. QtGui only.

#include <QFont>

namespace velumo {

// Qt's weight for a CSS weight.
QFont::Weight cssWeight(int weight);

} // namespace velumo
