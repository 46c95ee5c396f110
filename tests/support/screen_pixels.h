#pragma once
// What a real X server shows: the screen's pixels under a window, and the colour a translucent colour
// gives over another, for the pixel checks of the x11 tests.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace velumo::test {

// The screen's pixels inside `window` (its frame left out): what the X server shows there.
inline QImage screenUnder(const QWidget* window)
{
    const QRect area = window->geometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The screen under `window` once `drawn` holds for it: the X server draws what a window painted some time
// after the window is exposed, later still on a loaded machine (at most 30 seconds are waited). When it
// never holds, the last grab, for the caller's checks to tell what the screen showed instead.
template <typename Predicate>
QImage screenOnceDrawn(const QWidget* window, Predicate drawn)
{
    QImage shown;
    (void)QTest::qWaitFor([&] { return drawn(shown = screenUnder(window)); }, 30000);
    return shown;
}

// `top` painted over the opaque `bottom`.
inline QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

// Whether two colours differ by at most `tolerance` in each channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether every one of `points` of `image` is near `colour`.
inline bool allNear(const QImage& image, const QList<QPoint>& points, const QColor& colour)
{
    return std::all_of(points.begin(), points.end(), [&](QPoint at) { return near(image.pixelColor(at), colour); });
}

} // namespace velumo::test
