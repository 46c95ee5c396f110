// Popups on a real X server without a compositing manager (the test script's Xvfb runs none): opaque
// boxes with a one-pixel border in the palette's line colour, where translucent ones would show black
// corners and a black frame, and Qt's menus (the menu bar's, a text field's) where they would have no edge.

#include "kit/windows/compositing.h"
#include "support/screen_pixels.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/palette.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/widget_fixture.h"

#include <QMenu>
#include <QTest>

using namespace velumo;

TEST(PopupX11, WithoutACompositorMenusAreOpaqueBoxesWithALineBorder)
{
    // Only the X11 platform plugin puts windows on a server whose screen can be read back.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    // The colours expected below hold for opaque popups, so the test stops if a compositing
    // manager is running.
    ASSERT_FALSE(kit::compositingActive()) << "the X server runs no compositing manager";
    for (const char* themeId : {"xuan", "moye", "leather"}) {
        test::ThemedWindow window(themeId);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        test::Started<std::optional<QString>> menu(showContextMenu(
            window.get(), window.get()->mapToGlobal(QPoint(40, 40)),
            {menuItem(QStringLiteral("a"), QStringLiteral("Alpha")), menuItem(QStringLiteral("b"), QStringLiteral("Beta"))}));
        QWidget* popup = nullptr;
        // The assignment in the condition is intended: the loop ends at the first popup that is
        // not null and leaves it in `popup`.
        ASSERT_TRUE(test::spinUntil([&] { return (popup = QApplication::activePopupWidget()); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 30000));
        EXPECT_FALSE(popup->testAttribute(Qt::WA_TranslucentBackground)) << themeId;

        const Palette& palette = *Palette::of(popup);
        const QColor background = Theme::of(popup)->popupMenu.background;
        // The line colour may be translucent, so it is blended over the menu's background to get
        // the colour that reaches the screen.
        const QColor border = test::over(palette.line, background);
        // The four corners show that the box is not rounded, and the middles of the top and left
        // edges that the border runs along them. The last column and row are w - 1 and h - 1.
        const auto edges = [](const QImage& shown) {
            const int w = shown.width();
            const int h = shown.height();
            return QList<QPoint>{QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, 0), QPoint(0, h / 2)};
        };
        // An exposed window may not have been painted yet, so the screen is read until the border
        // and the background appear. The checks after it repeat the condition point by point, so
        // that a failure names the pixel and both colours.
        const QImage shown = test::screenOnceDrawn(popup, [&](const QImage& image) {
            return test::allNear(image, edges(image), border) && test::near(image.pixelColor(1, 1), background);
        });
        for (const QPoint at : edges(shown))
            EXPECT_TRUE(test::near(shown.pixelColor(at), border))
                << themeId << " at " << at.x() << "," << at.y() << ": " << shown.pixelColor(at).name().toStdString()
                << " instead of " << border.name().toStdString();
        // The pixel diagonally inside the corner already has the background colour, so the border
        // is just one pixel wide.
        EXPECT_TRUE(test::near(shown.pixelColor(1, 1), background)) << themeId << ": " << shown.pixelColor(1, 1).name().toStdString();
        // The menu has to end before its window is destroyed at the end of this round.
        window.dialogs().answer(std::nullopt);
        menu.wait();
    }
}

TEST(PopupX11, WithoutACompositorQtMenusHaveALineBorder)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    ASSERT_FALSE(kit::compositingActive()) << "the X server runs no compositing manager";
    for (const char* themeId : {"xuan", "moye"}) {
        test::ThemedWindow window(themeId);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        // The menu is declared after its parent window and so destroyed before it; the parent
        // never gets to delete an object that lives on the stack.
        QMenu menu(window.get());
        menu.addAction(QStringLiteral("Alpha"));
        menu.addAction(QStringLiteral("Beta"));
        // Unlike `exec`, `popup` returns at once, so the test can look at the open menu.
        menu.popup(window.get()->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, 30000));

        const Palette& palette = *Palette::of(window.get());
        // The border of Qt's own menus is expected in the same blended colour as that of the
        // context menu.
        const QColor border = test::over(palette.line, Theme::of(window.get())->popupMenu.background);
        const auto edges = [](const QImage& shown) {
            const int w = shown.width();
            const int h = shown.height();
            // Besides the corners, this takes the middle of the bottom edge.
            return QList<QPoint>{QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, h - 1)};
        };
        const QImage shown =
            test::screenOnceDrawn(&menu, [&](const QImage& image) { return test::allNear(image, edges(image), border); });
        for (const QPoint at : edges(shown))
            EXPECT_TRUE(test::near(shown.pixelColor(at), border))
                << themeId << " at " << at.x() << "," << at.y() << ": " << shown.pixelColor(at).name().toStdString()
                << " instead of " << border.name().toStdString();
        menu.close();
    }
}
