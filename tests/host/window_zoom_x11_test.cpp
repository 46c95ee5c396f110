// The title bar as a user meets it, driven by real X input (tests/support/real_session.h): a double click on
// it zooms the main window, another one restores it.

#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(RealSession, DoubleClickOnTheTitleBarZoomsTheWindowAndAnotherRestoresIt)
{
    RealSession session;
    session.library({{QStringLiteral("a.md"), "# A\n"}});
    session.launch();
    const QRect restored = session.waitForShown(QStringLiteral("titleBar"));
    const int screenWidth = RealSession::Options().screen.width();
    ASSERT_LT(restored.width(), screenWidth);
    const auto barWidthIs = [&](int width) {
        return [&session, width] {
            const std::optional<QRect> bar = session.find(QStringLiteral("titleBar"));
            return bar && bar->width() == width;
        };
    };
    session.doubleClick(QStringLiteral("breadcrumb"));
    session.waitUntil(QStringLiteral("the window zoomed to the screen's width"), barWidthIs(screenWidth));
    session.doubleClick(QStringLiteral("breadcrumb"));
    session.waitUntil(QStringLiteral("the window restored"), barWidthIs(restored.width()));
    session.quit();
}
