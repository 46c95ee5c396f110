#pragma once
// Colour arithmetic of the themes: channel interpolation, alpha, WCAG 2.0 luminance and contrast, and an
// HSL model in doubles. Everything here is pure and deterministic; QColor is used only as an sRGB carrier
// (8-bit channels).

#include <QColor>
#include <QString>

namespace velumo {

// Channel-by-channel linear interpolation (alpha included) at t, rounded to the nearest 8-bit value.
// t outside 0..1 extrapolates and is clamped per channel; a t that is not a number gives b.
QColor lerpColor(const QColor& a, const QColor& b, double t);

// The colour with its alpha set to the fraction alpha (0..1), rounded to 8 bits.
QColor withAlpha(const QColor& color, double alpha);

// WCAG 2.0 relative luminance of the opaque colour (alpha ignored), 0..1.
double relativeLuminance(const QColor& color);

// WCAG 2.0 contrast ratio (L1 + 0.05) / (L2 + 0.05), with L1 the larger luminance; 1..21.
double contrastRatio(const QColor& a, const QColor& b);

// A colour in the HSL model: hue in degrees 0..360, saturation, lightness and alpha in 0..1.
struct HslColor {
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
    double alpha = 1;

    static HslColor fromColor(const QColor& color);
    QColor toColor() const;
};

// "#rrggbb" for an opaque colour, else "#aarrggbb" (lower-case hex).
QString colorText(const QColor& color);

// A colour from 0xRRGGBB, opaque.
inline QColor rgb(unsigned value) { return QColor::fromRgb(QRgb(0xFF000000u | value)); }

// A colour from 0xAARRGGBB.
inline QColor argb(unsigned value) { return QColor::fromRgba(QRgb(value)); }

} // namespace velumo
