#pragma once
// The look of the reading view for a palette: body and heading fonts, the link, inline code, quote,
// table and code block styles, and the formats of the colour and size spans. QtGui only, besides
// ReadingStyle::of which reads the theme of a widget.

#include "ui/theme/palette.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>

class QWidget;

namespace velumo {

// Sizes in pixels.
constexpr qreal kReadingBodySize = 15;
constexpr qreal kReadingBodyLineHeight = 1.85;
constexpr qreal kReadingCodeSize = 13;
constexpr qreal kReadingCodeLineHeight = 1.6;
constexpr qreal kReadingTableSize = 14;
constexpr qreal kReadingTagSize = 12.5;
constexpr qreal kReadingBlockSpacing = 12;

struct ReadingStyle {
    PalettePtr palette;
    QFont body;          // body font at 15
    QFont heading;       // the theme's heading face (BodyFont::applyHeading), weight 600 (size set per level)
    QFont mono;          // the code font at 13, with the code fallbacks
    qreal sidePadding = 40;

    // The theme of the widget's window (Palette::of, BodyFont::of, Deco::of, Fonts::mono, its font).
    static ReadingStyle of(const QWidget* context);
    // A style for a palette with the default fonts (tests, tools).
    static ReadingStyle forPalette(PalettePtr palette);

    const Palette& colors() const { return *palette; }
    // Body text: body font, size 15, text colour.
    QTextCharFormat bodyFormat() const;
    // A heading's text: sizes 22 / 18 / 16 / 15 / 15 / 15 by level, weight 600.
    QTextCharFormat headingFormat(int level) const;
    // Code inside text: the code font at 13, secondary text colour on the sunken colour.
    QTextCharFormat inlineCodeFormat() const;
    // Code block text: the code font at 13 in the text colour.
    QTextCharFormat codeFormat() const;
};

// The heading size by level (1–6; others count as the nearest).
qreal readingHeadingSize(int level);

// The displayed scale of a "size:" span's factor: within 0.25 to 8; text that is not a finite positive
// number counts as 1 (as the rich-text editor shows stored sizes).
qreal readingFontScale(const QString& factor);

// Sets a character format's size in pixels (fractional sizes through the point size, as fontOfPixelSize
// does), and reads it back.
void setPixelSize(QTextCharFormat& format, qreal pixels);
qreal pixelSizeOf(const QTextCharFormat& format);

// What a style tag changes: "color:" + c sets the text colour displayColor(c) (nothing when that gives
// none); "size:" + f sets the pixel size 15 × readingFontScale(f). Other tags change nothing.
QTextCharFormat styleTagFormat(const QString& tag, const Palette& palette);

} // namespace velumo
