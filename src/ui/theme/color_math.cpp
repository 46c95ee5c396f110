/*
 * Converts, mixes and compares colours in floating point, rounding to 8 bits when a QColor is
 * built. Luminance feeds the contrast ratio, while HslColor lets a caller split a colour, change
 * one component and build it again. The functions share no state and can be called in any order.
 */
#include "ui/theme/color_math.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

int lerpChannel(int a, int b, double t)
{
    // The clamp is what makes extrapolation possible: from 200 to 250 at t = 2 the sum is 300,
    // which is stored as 255.
    return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
}

int toByte(double fraction)
{
    return std::clamp(static_cast<int>(std::lround(fraction * 255.0)), 0, 255);
}

double linearChannel(int channel)
{
    const double c = channel / 255.0;
    // Undoes the sRGB curve, since luminance weights apply to linear light. Channels 0 to 10 take
    // the straight segment near black; from 11 up the power applies.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Rounding a NaN to an integer has no defined result, so it must not reach lerpChannel.
    if (std::isnan(t))
        return b;
    return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                  lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

QColor withAlpha(const QColor& color, double alpha)
{
    QColor result = color;
    result.setAlpha(toByte(alpha));
    return result;
}

double relativeLuminance(const QColor& color)
{
    return 0.2126 * linearChannel(color.red()) + 0.7152 * linearChannel(color.green())
        + 0.0722 * linearChannel(color.blue());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

HslColor HslColor::fromColor(const QColor& color)
{
    const double red = color.red() / 255.0;
    const double green = color.green() / 255.0;
    const double blue = color.blue() / 255.0;
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double delta = max - min;

    double hue = 0;
    // Greys have no spread between channels, so they skip the division and keep hue 0.
    if (delta > 0) {
        if (max == red)
            hue = 60.0 * std::fmod((green - blue) / delta, 6.0);
        else if (max == green)
            hue = 60.0 * ((blue - red) / delta + 2.0);
        else
            hue = 60.0 * ((red - green) / delta + 4.0);
        // fmod keeps the sign of its first operand, so reds leaning to blue come out negative:
        // (255, 0, 128) gives about -30, stored as 330.
        if (hue < 0)
            hue += 360.0;
    }
    const double lightness = (max + min) / 2.0;
    const double saturation = lightness == 1.0 ? 0.0 : std::clamp(delta / (1.0 - std::abs(2.0 * lightness - 1.0)), 0.0, 1.0);
    return {hue, saturation, lightness, color.alpha() / 255.0};
}

QColor HslColor::toColor() const
{
    const double chroma = (1.0 - std::abs(2.0 * lightness - 1.0)) * saturation;
    const double sector = hue / 60.0;
    const double secondary = chroma * (1.0 - std::abs(std::fmod(sector, 2.0) - 1.0));
    // The offset added to all three channels to reach the wanted lightness. Hue 120, saturation 1,
    // lightness 0.5 gives chroma 1, secondary 0 and match 0, hence pure green.
    const double match = lightness - chroma / 2.0;

    double red = 0, green = 0, blue = 0;
    // Hue 360 lands in the last branch with secondary 0, which yields the same red as hue 0.
    if (hue < 60) {
        red = chroma; green = secondary;
    } else if (hue < 120) {
        red = secondary; green = chroma;
    } else if (hue < 180) {
        green = chroma; blue = secondary;
    } else if (hue < 240) {
        green = secondary; blue = chroma;
    } else if (hue < 300) {
        red = secondary; blue = chroma;
    } else {
        red = chroma; blue = secondary;
    }
    return QColor(toByte(red + match), toByte(green + match), toByte(blue + match), toByte(alpha));
}

QString colorText(const QColor& color)
{
    // Padding to two digits keeps each channel in its place: 5 becomes "05".
    const auto hex = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')); };
    QString text = QStringLiteral("#");
    if (color.alpha() != 255)
        text += hex(color.alpha());
    return text + hex(color.red()) + hex(color.green()) + hex(color.blue());
}

} // namespace velumo
