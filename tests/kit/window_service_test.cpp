/*
 * Checks how a point is matched to a display, what the recording fake logs and signals, and how
 * the Qt service handles a real widget. The first two tests work on plain data held by the fake,
 * while the last one reaches its QWidget through the id from idOf, so the program running it needs
 * a QApplication.
 */
#include "kit/windows/window_service.h"

#include "support/fake_window_service.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velumo::kit;
using velumo::test::FakeWindowService;

TEST(WindowService, DisplayAtCountsLeftAndTopEdgesInAndFallsBackToThePrimary)
{
    FakeWindowService service;
    // The left work area starts at y 30 and the right one covers x 1000 to 1799 and y 0 to 559, so
    // the points below fall on both sides of these edges.
    const Display left{QRect(0, 0, 1000, 800), QRect(0, 30, 1000, 770), true};
    const Display right{QRect(1000, 0, 800, 600), QRect(1000, 0, 800, 560), false};
    service.setDisplays({left, right});
    struct Case {
        QPoint point;
        Display expected;
    };
    const Case cases[] = {
        {{10, 30}, left},      // top edge of the work area: in
        {{999, 500}, left},
        {{1000, 0}, right},    // left edge of the second display: in
        {{1799, 559}, right},
        {{1500, 560}, left},   // bottom edge: out, so the primary
        {{10, 10}, left},      // over the panel above the work area
        {{-50, -50}, left},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.displayAt(c.point), c.expected) << c.point.x() << "," << c.point.y();
    // Without displays there is no primary to fall back to, so the answer is empty.
    service.setDisplays({});
    EXPECT_FALSE(service.displayAt(QPoint()));
}

TEST(WindowService, FakeRecordsCallsAndBlursOnlyVisibleWindows)
{
    FakeWindowService service;
    const qint64 main = service.addWindow(QStringLiteral("Velumo"), true);
    const qint64 panel = service.addWindow(QStringLiteral("velumo.subwindow"));
    QSignalSpy blurred(&service, &WindowService::blurred);
    service.blur(panel);
    EXPECT_EQ(blurred.count(), 0);
    service.setBounds(panel, QRect(10, 20, 680, 540));
    service.setOpacity(panel, 0);
    service.show(panel);
    service.blur(panel);
    EXPECT_EQ(blurred.count(), 1);
    // The panel was added second and has id 2. Neither blur is recorded, the ignored one nor the
    // one that signalled.
    EXPECT_EQ(service.calls(), (QStringList{"bounds 2 10,20 680x540", "opacity 2 0", "show 2"}));
    EXPECT_EQ(service.windows(), (QList<NativeWindow>{{main, "Velumo"}, {panel, "velumo.subwindow"}}));
}

TEST(WindowService, QtServiceListsTheProcessWindowsById)
{
    QtWindowService service;
    QWidget panel(nullptr, Qt::Window);
    panel.setWindowTitle(QStringLiteral("velumo.subwindow"));
    const qint64 id = QtWindowService::idOf(&panel);
    bool listed = false;
    for (const NativeWindow& window : service.windows())
        listed = listed || (window.id == id && window.title == QStringLiteral("velumo.subwindow"));
    EXPECT_TRUE(listed) << "a hidden window is listed too";
    EXPECT_FALSE(service.isVisible(id));

    service.setBounds(id, QRect(100, 120, 680, 540));
    service.show(id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(service.isVisible(id));
    EXPECT_EQ(service.bounds(id).size(), QSize(680, 540));
    // Qt hides a widget when its window flags change, so a shown panel has to be shown again for
    // the last check on visibility to pass.
    service.configurePanel(id, PanelWindowOptions{});
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel.windowType(), Qt::Tool);
    EXPECT_EQ(panel.minimumSize(), panel.maximumSize());
    EXPECT_TRUE(service.isVisible(id)) << "configuring keeps a shown window shown";
    service.hide(id);
    EXPECT_FALSE(service.isVisible(id));
    EXPECT_FALSE(service.exists(-5));
    EXPECT_FALSE(service.displays().isEmpty());
}
