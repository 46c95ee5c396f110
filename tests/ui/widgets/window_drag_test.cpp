#include "ui/widgets/window_drag.h"

#include "kit/async/manual_scheduler.h"
#include "kit/engines/method_channel.h"
#include "platform/platform_services.h"
#include "ui/widgets/engine_services.h"
#include "widget_fixture.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace velumo {
namespace {

// A window with a drag strip holding a label area and a button inside NoWindowDrag, linked to a host
// that records the methods it receives.
struct DragFixture : ::testing::Test {
    test::ThemedWindow window;
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::MethodChannel host{QStringLiteral("velumo/platform"), &hostEnd};
    QStringList calls;
    kit::ManualScheduler clock;
    WindowDragArea* area;
    QWidget* plain;
    QPushButton* button;

    DragFixture()
    {
        kit::BinaryMessenger::link(appEnd, hostEnd);
        host.setMethodCallHandler([this](kit::MethodCall call) -> QCoro::Task<QVariant> {
            calls.append(call.method);
            co_return QVariant();
        });
        attachPlatform(window.get(), new PlatformServices(&appEnd));
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        plain = new QWidget;
        plain->setMinimumSize(200, 40);
        button = new QPushButton(QStringLiteral("Theme"));
        row->addWidget(plain);
        row->addWidget(new NoWindowDrag(button));
        area = new WindowDragArea(strip);
        area->setClock(&clock);
        (new QHBoxLayout(window.get()))->addWidget(area);
        QApplication::processEvents();
    }

    void press(QWidget* target, qint64 atMs)
    {
        clock.advanceTo(atMs);
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(5, 5));
    }

    QStringList settledCalls()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        return std::exchange(calls, {});
    }
};

TEST_F(DragFixture, TwoPressesWithin300MsZoomOnce)
{
    const struct {
        QList<qint64> presses;
        int zooms;
    } cases[] = {
        {{10000, 10299}, 1},
        {{20000, 20300}, 0},
        {{30000, 30100, 30200}, 1},         // a third quick press starts a new pair
        {{40000, 40100, 40200, 40300}, 2},
    };
    for (const auto& c : cases) {
        for (qint64 at : c.presses)
            press(plain, at);
        QStringList zooms;
        for (int i = 0; i < c.zooms; ++i)
            zooms.append(QStringLiteral("zoomWindow"));
        EXPECT_EQ(settledCalls(), zooms) << c.presses.first();
    }
}

TEST_F(DragFixture, PressesOnNoWindowDragCountForNothing)
{
    press(plain, 1000);
    press(button, 1100);   // neither the second of a pair …
    press(plain, 1500);    // … nor a first one: 400 ms after the last counted press
    press(button, 1600);
    press(plain, 1700);
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("zoomWindow")});
}

TEST_F(DragFixture, ARealDoubleClickZoomsOnce)
{
    // Through the window, as the platform delivers it: press, release, then the second press, which
    // widgets receive as MouseButtonDblClick only, and its release.
    const auto doubleClick = [&](QWidget* target) {
        QTest::mouseDClick(window.get()->windowHandle(), Qt::LeftButton, {}, target->mapTo(window.get(), QPoint(5, 5)));
    };
    clock.advanceTo(1000);
    doubleClick(plain);
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("zoomWindow")});
    clock.advanceTo(2000);
    doubleClick(button);
    EXPECT_EQ(settledCalls(), QStringList());
}

TEST_F(DragFixture, ADragAsksTheHostToMoveTheWindowOnce)
{
    clock.advanceTo(5000);
    QTest::mousePress(plain, Qt::LeftButton, {}, QPoint(5, 5));
    for (int x = 6; x < 40; x += 4) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 5), QPointF(plain->mapToGlobal(QPoint(x, 5))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(plain, &move);
    }
    QTest::mouseRelease(plain, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_EQ(settledCalls(), QStringList{QStringLiteral("startWindowDrag")});
}

} // namespace
} // namespace velumo
