#pragma once
// Text colours of pages: the 12 presets, the mapping from a stored colour text to the colour shown, and the
// small colour functions of the colour panel and the custom colour dialog.
//
// A colour is stored in a page as "#" and six hex digits. The presets are stored as their fixed hex values
// but shown through the palette's 12 text colours (Palette::textColors, same order), so that a preset
// follows the theme; any other colour is shown as stored. Pure functions; QtGui only.

#include "ui/theme/palette.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace velumo {

class L;

struct TextColor {
    QString name;   // "red", "orange", …, "gray"
    QString hex;    // the stored value, "#ba3728"
};

// The 12 presets in panel order: red, orange, ochre, gold, grass, green, teal, sky, blue, purple, rose, gray.
const QList<TextColor>& textColorPresets();

// The colour shown for a stored colour text: a preset's hex (any case) gives the palette's text colour of
// that preset; "#" with 3, 6 or 8 hex digits (8: alpha first) gives that colour; anything else none.
std::optional<QColor> displayColor(const QString& stored, const Palette& palette);

// The preset's name in the table's language ("Vermilion" / "朱砂"); an unknown name gives Gray's.
QString colorName(const L& texts, const QString& name);

// "#" and six lower-case hex digits for a colour text typed by the user (trimmed, any case, "#" optional,
// three digits doubled), or none.
std::optional<QString> parseHexColor(const QString& text);

// "#" and the six lower-case hex digits of the colour's red, green and blue.
QString hexOf(const QColor& color);

} // namespace velumo
