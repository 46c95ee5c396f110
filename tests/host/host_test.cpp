/*
 * Builds a host whose entry callback records each engine's argument, then checks which window each
 * engine gets and that a native call made through the main engine reports bad input as an
 * exception.
 */
#include "host/host.h"

#include "host/main_window.h"
#include "kit/async/wait_for.h"
#include "kit/engines/method_channel.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace velumo;

TEST(Host, MainEngineInTheWindowLaterEnginesInTitledTransparentWindows)
{
    QStringList entries;
    host::Host host([&](kit::Engine& engine) -> QCoro::Task<> {
        entries << engine.argument();
        co_return;
    }, {});
    EXPECT_EQ(host.mainEngine().window(), &host.window());
    kit::Engine& panel = host.engines().createEngine(host.mainEngine(), QStringLiteral("panel"));
    EXPECT_EQ(panel.window()->windowTitle(), QStringLiteral("velumo.subwindow"));
    EXPECT_TRUE(panel.window()->testAttribute(Qt::WA_TranslucentBackground));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The main engine's argument is empty, so the list shows that its entry ran first and the
    // panel's second, once each.
    EXPECT_EQ(entries, (QStringList{QString(), QStringLiteral("panel")}));

    // The native channel answers on the main engine's host link.
    const kit::MethodChannel platform(QStringLiteral("velumo/platform"), host.mainEngine().hostMessenger());
    try {
        // The call has to throw: a normal return reaches FAIL, and the handler then checks the
        // error code.
        kit::waitFor(platform.invokeMethod(QStringLiteral("trash"), QVariantMap()));
        FAIL() << "a map is not a path";
    } catch (const kit::PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("bad_args"));
    }
}
