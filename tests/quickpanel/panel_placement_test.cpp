/*
 * Pins the arithmetic that places the panel in a work area, and the choice of the display whose
 * work area is used.
 */
#include "quickpanel/panel_placement.h"

#include "support/fake_window_service.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(PanelPlacement, CentresOnTheWorkAreaAFifthDownAndClampsTheHeight)
{
    // At 1600 x 600 the height is cut to 540, nine tenths of the area. A fifth down would be 120,
    // but 120 + 540 passes the bottom, so the top moves up to 60. The width is not cut: in 600 it
    // gives x = (600 - 680) / 2 = -40.
    const struct {
        QRect area;
        QRect bounds;
    } cases[] = {
        {QRect(0, 0, 1600, 1000), QRect(460, 200, 680, 672)},
        {QRect(0, 0, 1600, 600), QRect(460, 60, 680, 540)},
        {QRect(1920, 25, 1280, 775), QRect(2220, 25 + 103, 680, 672)},
        {QRect(0, 0, 600, 100), QRect(-40, 10, 680, 90)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panelBoundsIn(c.area), c.bounds) << c.area.height();
}

TEST(PanelPlacement, UsesTheDisplayUnderTheCursorElseThePrimary)
{
    test::FakeWindowService windows;
    EXPECT_FALSE(panelBounds(windows));
    windows.setDisplays({{QRect(0, 0, 1600, 1000), QRect(0, 30, 1600, 970), true},
                         {QRect(1600, 0, 1000, 1000), QRect(1600, 0, 1000, 1000), false}});
    windows.setCursor(QPoint(2000, 500));
    EXPECT_EQ(panelBounds(windows), QRect(1760, 200, 680, 672));
    // Over the first display's menu bar: outside every work area.
    windows.setCursor(QPoint(100, 10));
    EXPECT_EQ(panelBounds(windows), QRect(460, 30 + 194, 680, 672));
}
