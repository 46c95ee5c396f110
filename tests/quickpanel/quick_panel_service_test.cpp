/*
 * Tests the service that joins the controller, the panel's engine, its window and the global
 * hotkey. Most tests use the real panel engine behind a tap and read the messages back as a
 * transcript; the failure test puts a scripted end in its place, with a clock moved by hand. In
 * each test the start runs as a detached task, so its end is awaited through a flag before the
 * service is looked up. Hotkeys are faked: combinations can be declared taken, and the registered
 * ones are listed.
 */
#include "quickpanel/quick_panel_service.h"

#include "l10n/l.h"
#include "panel_fixture.h"
#include "support/qt_print.h"
#include "ui/quickpanel/panel_view.h"
#include "workspace/describe_failure.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace velumo;
using namespace velumo::test;

namespace {

struct QuickPanelService_ : PanelFixture {
    // The transcript without the folder-list requests, which the panel sends whenever it is shown or learns
    // that a library is open.
    QStringList protocol() const
    {
        // When a folder request is sent depends on timing between the engines, so leaving these
        // lines out lets the rest be compared exactly.
        QStringList lines;
        for (const QString& line : tap->lines)
            if (!line.startsWith(QStringLiteral("panel→main folders")))
                lines << line;
        return lines;
    }
};

// A stand-in panel engine at the other end of the service's link: it answers the calls with none, sends
// "ready" when told, and its windows are those of a hand-driven window service.
struct ScriptedPanel {
    kit::BinaryMessenger serviceEnd;
    kit::BinaryMessenger panelEnd;
    // Declared after the end it points to, so it is built later and destroyed earlier.
    kit::MethodChannel channel{kPanelChannel, &panelEnd};
    QStringList received;

    ScriptedPanel()
    {
        kit::BinaryMessenger::link(serviceEnd, panelEnd);
        // The handler captures this, so the object has to stay where it was constructed. Each call
        // is recorded before the empty answer goes back.
        channel.setMethodCallHandler([this](kit::MethodCall call) -> QCoro::Task<QVariant> {
            received << call.method;
            co_return {};
        });
    }
    void sendReady()
    {
        // The lambda captures nothing and takes the pointer as a parameter: the lambda object is
        // gone once this statement ends, while parameters are kept in the coroutine's frame. The
        // method name is a named local for the same reason, since it must last across the await.
        kit::spawn([](ScriptedPanel* self) -> QCoro::Task<> {
            const QString method = QStringLiteral("ready");
            co_await self->channel.invokeMethod(method);
        }(this));
    }
};

} // namespace

// The whole road with both engines real: the panel engine starts and says "ready", gets its window and
// appearance, is shown, searches, loads the selected page's lines and opens the page at one of them.
TEST_F(QuickPanelService_, GoldenTranscriptWithBothEnginesReal)
{
    openWith(QStringLiteral("lib"), {{QStringLiteral("notes.md"), "# Notes\nfirst alpha line\nsecond Alpha alpha\n"},
                                     {QStringLiteral("sub/other.md"), "nothing here\n"}});
    start(realPlatform());
    ASSERT_TRUE(waitUntil([&] { return startDone; }));
    ASSERT_NE(service(), nullptr);
    const qint64 windowId = kit::QtWindowService::idOf(panelWindow());
    const AppSettings& settings = controller->settings();
    // The keys stand in alphabetical order because QJsonObject sorts them. The two theme names are
    // read from the settings, so a change of the defaults does not break the transcript.
    const QString appearance =
        QStringLiteral(R"({"darkTheme":"%1","language":"system","library":"lib","lightTheme":"%2","sourcePaper":"tray","theme":"system"})")
            .arg(settings.darkTheme(), settings.lightTheme());
    EXPECT_EQ(protocol(), (QStringList{QStringLiteral("panel→main ready null"),
                                       QStringLiteral("main→panel init %1").arg(windowId),
                                       QStringLiteral("main→panel appearance ") + appearance,
                                       // The start notifies the controller's listeners; the first notification
                                       // always sends the appearance once more.
                                       QStringLiteral("main→panel appearance ") + appearance}));
    EXPECT_EQ(hotkeys.registered().size(), 1);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->appearance().library, QStringLiteral("lib"));
    // The start has been checked in full; from here on the transcript holds only what the hotkey
    // sets off.
    tap->lines.clear();

    // The hotkey shows the panel.
    ASSERT_TRUE(hotkeys.press(hotkeys.registered().first()));
    ASSERT_TRUE(waitUntil([&] { return panelWindow()->isVisible(); }));
    auto* field = panelWindow()->findChild<QLineEdit*>(QStringLiteral("panelSearch"));
    ASSERT_NE(field, nullptr);
    // The text is set in one go, not typed letter by letter, so the transcript can expect a single
    // search for the whole word.
    field->setText(QStringLiteral("alpha"));
    auto* view = panelWindow()->findChild<PanelView*>();
    // The matches arrive by a second request, sent for the selected hit after the search has
    // answered, hence the wait for a list that is both present and filled.
    ASSERT_TRUE(waitUntil([&] { return view->matches() && !view->matches()->isEmpty(); }));
    // The two hits are the notes page, found by its text, and the row for a new page.
    ASSERT_EQ(view->hits().size(), 2);
    EXPECT_EQ(view->hits().first().title, QStringLiteral("notes"));
    EXPECT_TRUE(view->hits().first().byName == false);
    ASSERT_EQ(view->matches()->size(), 2);

    // Enter opens the page at the selected line; the panel hides and the main window is brought forward.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QCoreApplication::sendEvent(field, &down);
    EXPECT_EQ(view->matchIndex(), 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
    ASSERT_TRUE(waitUntil([&] { return !activated.isEmpty(); }));
    EXPECT_FALSE(panelWindow()->isVisible());

    const QString id = idAt(QStringLiteral("notes.md"));
    EXPECT_TRUE(tap->lines.contains(QStringLiteral("panel→main folders null")));
    // The id is known only after the library is open, so it is filled into the expected lines. The
    // column, length and line are those of the match chosen with Alt+Down.
    EXPECT_EQ(protocol(),
              (QStringList{QStringLiteral("main→panel toggle null"),
                           QStringLiteral(R"(panel→main search "alpha")"),
                           QStringLiteral(R"(panel→main matches {"pageId":"%1","query":"alpha"})").arg(id),
                           QStringLiteral(R"(panel→main open {"column":7,"length":5,"line":2,"pageId":"%1"})").arg(id)}));
    EXPECT_EQ(activated, QStringList{QStringLiteral("activate")});
    EXPECT_EQ(controller->pageId(), id);
    ASSERT_TRUE(controller->jump());
    EXPECT_EQ(controller->jump()->text, QStringLiteral("Alpha"));
    EXPECT_EQ(controller->jump()->occurrence, 1) << "the first line's alpha comes before";
}

TEST_F(QuickPanelService_, StartFailuresLeaveNoInstanceAndStartUpGoesOn)
{
    // A start needs exactly one new window with the panel's title, and a "ready" in time. The
    // first two cases send "ready" but open none or two such windows; the third has its window and
    // stays silent. The dialog added in each case has another title and must not be taken for the
    // panel.
    const struct {
        const char* name;
        int newWindows;
        bool ready;
    } cases[] = {
        {"no window", 0, true},
        {"two windows", 2, true},
        {"no ready", 1, false},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh controller, and the flag is put back, or the wait below would end
        // at once on the result of the case before.
        makeController();
        startDone = false;
        test::FakeWindowService fakeWindows;
        fakeWindows.addWindow(QStringLiteral("Velumo"), true);
        kit::ManualScheduler clock;
        ScriptedPanel scripted;
        QuickPanelService::Platform platform;
        // The callback holds references to this round's locals. They live long enough because the
        // round waits for the start to end before it leaves the block.
        platform.createPanelEngine = [&]() -> kit::BinaryMessenger* {
            for (int i = 0; i < c.newWindows; ++i)
                fakeWindows.addWindow(QuickPanelService::kWindowTitle);
            fakeWindows.addWindow(QStringLiteral("a dialog"));
            return &scripted.serviceEnd;
        };
        platform.windows = &fakeWindows;
        platform.hotkeys = &hotkeys;
        platform.scheduler = &clock;
        start(std::move(platform));
        // Lets the spawned start get under way, so that the toggle below meets a service that is
        // still starting.
        QCoreApplication::processEvents();
        // "toggle" while the start runs does nothing.
        if (auto* running = controller->findChild<QuickPanelService*>())
            kit::waitFor(running->toggle());
        if (c.ready)
            scripted.sendReady();
        else
            clock.advanceBy(QuickPanelService::kReadyTimeoutMs);
        ASSERT_TRUE(waitUntil([&] { return startDone; })) << c.name;
        EXPECT_EQ(service(), nullptr) << c.name;
        // Nothing may have reached the panel: no window id, no appearance and no toggle from the
        // call made during the start.
        EXPECT_TRUE(scripted.received.isEmpty()) << c.name << ": " << scripted.received.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(hotkeys.registered().isEmpty()) << c.name;
    }
}

TEST_F(QuickPanelService_, HotkeyRegistrationFallsBackAndChangesAreStored)
{
    openWith(QStringLiteral("lib"));
    start(realPlatform());
    ASSERT_TRUE(waitUntil([&] { return startDone && service(); }));
    QuickPanelService& panelService = *service();
    // value(0) gives a default combination when nothing is registered, so the checks below fail
    // instead of reading past the end.
    const kit::KeyCombination ctrlAltSpace = hotkeys.registered().value(0);
    EXPECT_TRUE(ctrlAltSpace.control && ctrlAltSpace.alt && !ctrlAltSpace.shift && !ctrlAltSpace.meta);
    EXPECT_EQ(ctrlAltSpace.keysym, 0x20u);

    // A combination another client holds: reported, the old one registered again, the setting untouched.
    const Hotkey taken = hotkeyFromEvent(Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier).value();
    kit::KeyCombination takenCombination;
    takenCombination.keysym = 'k';
    takenCombination.control = true;
    takenCombination.meta = true;
    hotkeys.taken = {takenCombination};
    // Clears the notifications counted so far, so that the check further down sees only those of
    // the failed change.
    takeNotifications();
    // The change has to give up the old combination and take it back on failure; the checks that
    // follow cover the registration, the label, the setting and the reported error.
    EXPECT_FALSE(kit::waitFor(panelService.changeHotkey(taken)));
    EXPECT_EQ(hotkeys.registered(), QList<kit::KeyCombination>{ctrlAltSpace});
    EXPECT_EQ(hotkeyLabel(panelService.hotkey()), QString::fromUtf8("Ctrl+Alt+Space"));
    EXPECT_FALSE(controller->settings().quickPanelHotkey());
    EXPECT_EQ(describeFailure(controller->error(), L::forLanguage(QStringLiteral("en"))),
              QString::fromUtf8("Could not register Ctrl+Super+K; another app may be using it. Choose another in “Quick Panel Shortcut…”."));
    EXPECT_GE(takeNotifications(), 1);

    // A free one is registered and stored; a reset removes the setting and registers Ctrl+Alt+Space.
    hotkeys.taken.clear();
    EXPECT_TRUE(kit::waitFor(panelService.changeHotkey(taken)));
    EXPECT_EQ(hotkeys.registered(), QList<kit::KeyCombination>{takenCombination});
    ASSERT_TRUE(controller->settings().quickPanelHotkey());
    EXPECT_EQ(*controller->settings().quickPanelHotkey(), taken.toJson());
    // The settings are loaded again from disk, which shows that the choice was saved and not just
    // kept in memory.
    EXPECT_EQ(hotkeyLabel(panelHotkeyFromSettings(AppSettings::load(appData.path()).quickPanelHotkey())),
              QString::fromUtf8("Ctrl+Super+K"));
    EXPECT_GE(takeNotifications(), 1);
    // No value stands for the default: the setting is removed, not filled with Ctrl+Alt+Space.
    EXPECT_TRUE(kit::waitFor(panelService.changeHotkey(std::nullopt)));
    EXPECT_FALSE(controller->settings().quickPanelHotkey());
    EXPECT_EQ(hotkeys.registered(), QList<kit::KeyCombination>{ctrlAltSpace});

    // Suspending unregisters everything; resuming registers the current hotkey again.
    kit::waitFor(panelService.suspendHotkey());
    EXPECT_TRUE(hotkeys.registered().isEmpty());
    kit::waitFor(panelService.resumeHotkey());
    EXPECT_EQ(hotkeys.registered(), QList<kit::KeyCombination>{ctrlAltSpace});
}

// The start-up log says what became of the hotkey, a failed registration included.
TEST_F(QuickPanelService_, StartUpLogSaysWhetherTheHotkeyWasRegistered)
{
    QTemporaryDir logs;
    const struct {
        bool taken;
        const char* line;
    } cases[] = {
        {false, "快速面板：快捷键 Ctrl+Alt+Space 已注册"},
        {true, "快速面板：快捷键 Ctrl+Alt+Space 注册失败"},
    };
    // Both rounds must reach the end of the start: a hotkey that cannot be registered is logged
    // but does not stop the panel.
    for (const auto& c : cases) {
        // The flag becomes the file name, "0" or "1", so each round reads a log of its own.
        const QString log = logs.filePath(QString::number(c.taken));
        // The variable is set before the controller is made and the service started, and removed
        // again once the start has ended, so that later tests write no log here.
        qputenv("VELUMO_STARTUP_LOG", QFile::encodeName(log));
        makeController();
        startDone = false;
        hotkeys.taken.clear();
        if (c.taken) {
            kit::KeyCombination ctrlAltSpace;
            ctrlAltSpace.keysym = 0x20;
            ctrlAltSpace.control = true;
            ctrlAltSpace.alt = true;
            hotkeys.taken = {ctrlAltSpace};
        }
        start(realPlatform());
        ASSERT_TRUE(waitUntil([&] { return startDone; })) << c.line;
        qunsetenv("VELUMO_STARTUP_LOG");
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.line;
        const QString written = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(written.contains(QString::fromUtf8(c.line))) << written.toStdString();
        // The success line must be there exactly when the combination was free, so a log that
        // claims both outcomes fails too.
        EXPECT_EQ(written.contains(QString::fromUtf8("快捷键 Ctrl+Alt+Space 已注册")), !c.taken) << written.toStdString();
    }
}

TEST_F(QuickPanelService_, AppearanceFollowsTheLibraryAndThePaper)
{
    // Started without a library on purpose: the panel's appearance has no library name until one
    // is opened.
    start(realPlatform());
    ASSERT_TRUE(waitUntil([&] { return startDone && service(); }));
    EXPECT_FALSE(panel()->appearance().library);
    tap->lines.clear();
    openWith(QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return panel()->appearance().library == QStringLiteral("second"); }));
    controller->setSourcePaper(QStringLiteral("well"));
    ASSERT_TRUE(waitUntil([&] { return panel()->appearance().sourcePaper == QStringLiteral("well"); }));
    controller->setLanguage(QStringLiteral("zh"));
    ASSERT_TRUE(waitUntil([&] { return panel()->appearance().language == QStringLiteral("zh"); }));
    // Other notifications (selection, search) send nothing more.
    const qsizetype sent = tap->lines.size();
    controller->selectFolder(QString());
    // Gives a message sent by mistake the time to arrive before the count is compared.
    settle();
    EXPECT_EQ(tap->lines.size(), sent);
}
