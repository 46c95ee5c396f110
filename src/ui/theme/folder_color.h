#pragma once
// Folder colours: the seven named colours a folder can carry, as drawn on a palette, and their names.
// QtGui only.

#include <QColor>
#include <QString>
#include <QStringList>

namespace velumo {

class L;
struct Palette;

// "red", "orange", "yellow", "green", "blue", "purple", "pink".
const QStringList& folderColorNames();

// The colour to draw for a folder colour name on the palette: from the table of the palette's base theme
// and light or dark surface (dark: relative luminance below 0.18), the palette's muted colour for an
// unknown name, then moved in lightness until it stands out from the surface (contrast ratio 3).
QColor folderColor(const Palette& palette, const QString& name);

// The display name of a folder colour in the language of the text table; any other colour text reads as
// pink.
QString folderColorName(const L& l, const QString& name);

} // namespace velumo
