#pragma once
// Where the quick panel's window goes when it is shown: centred horizontally on the work area of the
// display under the cursor (the primary display when the cursor is over none), a fifth of the way down,
// 680 wide and at most 672 high. Pure; QtCore only.

#include "kit/windows/window_service.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

namespace velumo {

inline constexpr int kPanelWidth = 680;
inline constexpr int kPanelMaxHeight = 672;

// The panel's bounds for a work area: height 672 clamped to 0 .. 0.9 × the area's height; left edge
// centred; top edge the area's top plus a fifth of its height, clamped so the window stays inside.
QRect panelBoundsIn(const QRect& workArea);

// The bounds on the work area of the display under the window service's cursor (WindowService::displayAt);
// none when there is no display at all.
std::optional<QRect> panelBounds(const kit::WindowService& windows);

} // namespace velumo
