/*
 * Turns a work area into the panel's rectangle by plain arithmetic; the variant that takes the
 * window service only picks the area.
 */
#include "quickpanel/panel_placement.h"

#include <algorithm>
#include <cmath>

namespace velumo {

QRect panelBoundsIn(const QRect& area)
{
    const double height = std::clamp<double>(kPanelMaxHeight, 0, 0.9 * area.height());
    const double left = area.left() + (area.width() - kPanelWidth) / 2.0;
    // In an area 1000 high the fifth, 200, fits under the limit of 328. At 700 high the panel is
    // 630 high, so the offset drops from 140 to 70.
    const double top = area.top() + std::clamp<double>(area.height() / 5.0, 0, std::max(0.0, area.height() - height));
    return QRect(int(std::floor(left)), int(std::floor(top)), kPanelWidth, int(std::floor(height)));
}

std::optional<QRect> panelBounds(const kit::WindowService& windows)
{
    const std::optional<kit::Display> display = windows.displayAt(windows.cursorPosition());
    if (!display)
        return std::nullopt;
    return panelBoundsIn(display->workArea);
}

} // namespace velumo
