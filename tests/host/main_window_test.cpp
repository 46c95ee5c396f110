#include "host/main_window.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velumo::host::MainWindow;

namespace {

void turn()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(MainWindow, CloseHidesAndReopenShowsTheSameWindow)
{
    MainWindow window;
    auto* content = new QWidget(&window);
    window.show();
    turn();
    EXPECT_FALSE(window.close()) << "closing never closes";
    EXPECT_FALSE(window.isVisible());
    window.reopen();
    turn();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(content->parentWidget(), &window);
    EXPECT_EQ(window.minimumSize(), QSize(760, 480));
}

TEST(MainWindow, CloseInFullScreenLeavesFullScreenThenHides)
{
    MainWindow window;
    window.show();
    window.setWindowState(Qt::WindowFullScreen);
    turn();
    ASSERT_TRUE(window.isFullScreen());
    window.close();
    turn();
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_FALSE(window.isVisible());
    window.reopen();
    turn();
    EXPECT_FALSE(window.isFullScreen()) << "shown again out of full screen";
}

TEST(MainWindow, FrameIsKeptAcrossRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("window.ini"));
    {
        MainWindow first(path);
        first.setGeometry(40, 50, 900, 640);
        first.show();
        turn();
        first.close();
    }
    MainWindow second(path);
    EXPECT_EQ(second.size(), QSize(900, 640));
}
