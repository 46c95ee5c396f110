/*
 * Checks how several engines live side by side under one service: when their entry code runs, what
 * state and windows they own and how they call one another. A test starts the main engine on a
 * window it supplies and creates a panel engine from it. Entry coroutines are queued, not run on
 * the spot, so tests that depend on them let the event loop turn first. Channel calls are
 * coroutines as well and are waited for where a result is needed.
 */
#include "kit/engines/engine_service.h"

#include "kit/async/wait_for.h"
#include "kit/engines/method_channel.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velumo::kit;

namespace {

// The second pass picks up work that was queued during the first.
void turn()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct Counter {
    int value = 0;
};

} // namespace

TEST(EngineService, EntriesRunLaterWithTheirArgumentAfterTheWindowCallback)
{
    // Declared before the service because the entry and the callback both write to it by
    // reference.
    QStringList events;
    EngineService service([&](Engine& engine) -> QCoro::Task<> {
        events << QStringLiteral("entry '%1' title '%2'").arg(engine.argument(), engine.window()->windowTitle());
        co_return;
    });
    // The callback runs for windows the service creates, not for the main window passed in, so the
    // first event it records is for id 1.
    service.setWindowCreatedCallback([&](Engine& engine) {
        engine.window()->setWindowTitle(QStringLiteral("sub"));
        events << QStringLiteral("created %1").arg(engine.id());
    });
    QWidget mainWindow;
    Engine& main = service.startMain(&mainWindow);
    EXPECT_TRUE(events.isEmpty()) << "the entry ran inside startMain";
    turn();
    Engine& panel = service.createEngine(main, QStringLiteral("panel"));
    // createEngine() has already run the window callback when it returns, while the panel's entry
    // is still waiting. This order lets the entry see the title "sub".
    EXPECT_EQ(events, (QStringList{QStringLiteral("entry '' title ''"), QStringLiteral("created 1")}));
    turn();
    EXPECT_EQ(events.last(), QStringLiteral("entry 'panel' title 'sub'"));
    EXPECT_EQ(main.id(), 0);
    EXPECT_EQ(panel.creatorId(), 0);
    EXPECT_FALSE(panel.window()->isVisible()) << "a new engine's window starts hidden";
    EXPECT_EQ(main.window(), &mainWindow);
}

TEST(EngineService, EnginesKeepTheirOwnStateAndAreFoundFromTheirWidgets)
{
    EngineService service([](Engine&) -> QCoro::Task<> { co_return; });
    QWidget mainWindow;
    Engine& main = service.startMain(&mainWindow);
    Engine& panel = service.createEngine(main, QStringLiteral("panel"));
    // State is kept per engine and per type and comes into being on first use, so the panel's
    // counter starts at 0.
    main.state<Counter>().value = 5;
    EXPECT_EQ(panel.state<Counter>().value, 0);
    // Asking this way gives null when the engine holds no state of that type.
    EXPECT_EQ(panel.stateIfAny<QString>(), nullptr);

    // The label is two levels below the main window, so finding its engine means going up through
    // the parents.
    auto* deep = new QLabel(new QWidget(&mainWindow));
    auto* child = new QObject(&panel);
    EXPECT_EQ(Engine::of(deep), &main);
    EXPECT_EQ(Engine::of(panel.window()), &panel);
    EXPECT_EQ(Engine::of(child), &panel);
    // With no parent and no engine of its own, the widget leads to nothing.
    QWidget stray;
    EXPECT_EQ(Engine::of(&stray), nullptr);
}

TEST(EngineService, LinkedEnginesCallEachOtherOnOneChannelName)
{
    EngineService service([](Engine&) -> QCoro::Task<> { co_return; });
    QWidget mainWindow;
    Engine& main = service.startMain(&mainWindow);
    Engine& panel = service.createEngine(main, QStringLiteral("panel"));
    // Creating the panel links both directions at once; an id that belongs to no engine gives
    // null.
    ASSERT_NE(main.messengerTo(panel.id()), nullptr);
    ASSERT_NE(panel.messengerTo(main.id()), nullptr);
    EXPECT_EQ(main.messengerTo(7), nullptr);

    // Each side opens the same channel name on its messenger to the other engine, so a call made
    // on one side is answered by the handler set on the opposite one.
    const MethodChannel mainSide(QStringLiteral("test/panel"), main.messengerTo(panel.id()));
    const MethodChannel panelSide(QStringLiteral("test/panel"), panel.messengerTo(main.id()));
    mainSide.setMethodCallHandler([](MethodCall call) -> QCoro::Task<QVariant> {
        co_return QString(QStringLiteral("main got ") + call.method);
    });
    panelSide.setMethodCallHandler([](MethodCall call) -> QCoro::Task<QVariant> {
        // An ordinary exception in the handler does not stay there: the calling side sees it as a
        // PlatformException.
        if (call.method == QLatin1String("boom"))
            throw std::runtime_error("broken");
        co_return QString(QStringLiteral("panel got ") + call.method);
    });
    EXPECT_EQ(velumo::kit::waitFor(panelSide.invokeMethod(QStringLiteral("ready"))).toString(), QStringLiteral("main got ready"));
    EXPECT_EQ(velumo::kit::waitFor(mainSide.invokeMethod(QStringLiteral("toggle"))).toString(), QStringLiteral("panel got toggle"));
    EXPECT_THROW(velumo::kit::waitFor(mainSide.invokeMethod(QStringLiteral("boom"))), PlatformException);

    // The host link is the engine's own.
    EXPECT_NE(main.hostMessenger(), panel.hostMessenger());
}

TEST(EngineService, AnEngineOwnsTheWindowItMadeButNotTheHostsWindow)
{
    // Held by pointer so that the service can be destroyed while the main window still exists.
    auto service = std::make_unique<EngineService>([](Engine&) -> QCoro::Task<> { co_return; });
    QWidget mainWindow;
    Engine& main = service->startMain(&mainWindow);
    // QPointer turns null when its widget is deleted, which shows that the panel's window went
    // with its engine.
    QPointer<QWidget> panelWindow = service->createEngine(main, QStringLiteral("panel")).window();
    service.reset();
    EXPECT_TRUE(panelWindow.isNull());
    // The host's window outlives the service but no longer leads to an engine.
    EXPECT_EQ(Engine::of(&mainWindow), nullptr);
}
