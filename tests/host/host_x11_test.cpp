// The quick panel's window on a real X server without a compositing manager (the test script's Xvfb runs
// none): opaque, its card square with a one-pixel border in the palette's line colour, where a translucent
// window would show black corners.

#include "host/host.h"

#include "kit/windows/compositing.h"
#include "support/screen_pixels.h"
#include "ui/quickpanel/panel_engine.h"
#include "ui/theme/palette.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;

TEST(HostX11, WithoutACompositorThePanelWindowIsOpaqueWithASquareCard)
{
    // Skipping returns from the test before a host or window is created.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    ASSERT_FALSE(kit::compositingActive()) << "the X server runs no compositing manager";
    host::Host host([](kit::Engine& engine) -> QCoro::Task<> {
        // The callback is shared by the engines, so the argument decides which one gets the
        // panel's content.
        if (engine.argument() == QLatin1String("panel"))
            runPanel(engine);
        co_return;
    }, {});
    kit::Engine& panel = host.engines().createEngine(host.mainEngine(), QStringLiteral("panel"));
    QWidget* window = panel.window();
    EXPECT_FALSE(window->testAttribute(Qt::WA_TranslucentBackground));
    // The flags are set before the window is shown, because Qt hides a visible window when its
    // flags change.
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    window->resize(560, 360);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    QWidget* card = window->findChild<QWidget*>(QStringLiteral("panelScale"));
    ASSERT_TRUE(card);
    // The corner checks hold only once the card fills the window and carries no graphics effect,
    // so both are awaited together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->size() == window->size() && !card->graphicsEffect(); }, 30000));

    const Palette& palette = *Palette::of(card);
    const QColor border = test::over(palette.line, palette.surface);
    // Corners come from the image's own size, and the last pixel is one less than it: a 560 by 360
    // image ends at (559, 359).
    const auto corners = [](const QImage& shown) {
        const int w = shown.width();
        const int h = shown.height();
        return QList<QPoint>{QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)};
    };
    // Both conditions must hold in the same image: border colour at the four corners, and surface
    // colour at (2, 2), which lies just inside a one-pixel border.
    const QImage shown = test::screenOnceDrawn(window, [&](const QImage& image) {
        return test::allNear(image, corners(image), border) && test::near(image.pixelColor(2, 2), palette.surface);
    });
    // Checking each corner again makes a failure name the point and the colour found there.
    for (const QPoint at : corners(shown))
        EXPECT_TRUE(test::near(shown.pixelColor(at), border))
            << "at " << at.x() << "," << at.y() << ": " << shown.pixelColor(at).name().toStdString() << " instead of "
            << border.name().toStdString();
    EXPECT_TRUE(test::near(shown.pixelColor(2, 2), palette.surface)) << shown.pixelColor(2, 2).name().toStdString();
}
