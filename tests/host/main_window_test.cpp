/*
 * Shows a real main window and checks what closing it does, which depends on the answer of the
 * function given to setCanBeHidden. If the window can be hidden, a close only hides it and reopen
 * brings the same object back; if not, a close ends the application's event loop. Window state
 * changes arrive as events, so the tests run the loop between an action and its checks.
 */
#include "host/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velumo::host::MainWindow;

namespace {

void turn()
{
    // Handling one event can post another, as leaving full screen before hiding does, so a single
    // pass might stop halfway.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(MainWindow, WithATrayCloseHidesAndReopenShowsTheSameWindow)
{
    MainWindow window;
    window.setCanBeHidden([] { return true; });
    int hidden = 0;
    QObject::connect(&window, &MainWindow::hiddenByClose, [&] { ++hidden; });
    auto* content = new QWidget(&window);
    window.show();
    turn();
    EXPECT_FALSE(window.close()) << "closing never closes";
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(hidden, 1);
    window.reopen();
    turn();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(content->parentWidget(), &window);
    EXPECT_EQ(window.minimumSize(), QSize(760, 480));
}

TEST(MainWindow, WithATrayCloseInFullScreenLeavesFullScreenThenHides)
{
    MainWindow window;
    window.setCanBeHidden([] { return true; });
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

// Where nothing could show a hidden window again (no tray), closing it quits through the application's quit,
// which writes pending edits first; the window stays until the program has ended.
TEST(MainWindow, WithoutATrayCloseQuits)
{
    for (const bool fullScreen : {false, true}) {
        MainWindow window;
        window.setCanBeHidden([] { return false; });
        window.show();
        if (fullScreen)
            window.setWindowState(Qt::WindowFullScreen);
        turn();
        bool aboutToQuit = false;
        const auto connection = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { aboutToQuit = true; });
        // The close has to happen inside exec(), since a quit requested before the loop runs has
        // no effect; the zero timer fires once exec() has started.
        QTimer::singleShot(0, &window, [&] { EXPECT_FALSE(window.close()); });
        EXPECT_EQ(QApplication::exec(), 0);
        QObject::disconnect(connection);
        EXPECT_TRUE(aboutToQuit) << fullScreen;
        EXPECT_TRUE(window.isVisible()) << fullScreen;
    }
}

TEST(MainWindow, FrameIsKeptAcrossRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("window.ini"));
    {
        // The inner scope destroys the first window before the second is made, so only the file
        // can carry the size over. 900 by 640 lies above the 760 by 480 minimum and is not
        // enlarged.
        MainWindow first(path);
        first.setGeometry(40, 50, 900, 640);
        first.show();
        turn();
        first.saveFrame(); // as the program does when it quits

    }
    MainWindow second(path);
    EXPECT_EQ(second.size(), QSize(900, 640));
}
