// The global hotkey on a real X server (the test script runs this under Xvfb): a key press sent by another
// client toggles the panel, and a combination another client holds is refused and reported.

#include "kit/hotkey/x11_hotkeys.h"
#include "l10n/l.h"
#include "panel_fixture.h"
#include "workspace/describe_failure.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <xcb/xcb.h>

using namespace velumo;
using namespace velumo::test;

namespace {

struct QuickPanelX11 : PanelFixture {
    std::shared_ptr<kit::X11Hotkeys> x11 = std::make_shared<kit::X11Hotkeys>();

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
    }

    QuickPanelService::Platform x11Platform()
    {
        QuickPanelService::Platform platform = realPlatform();
        platform.hotkeys = x11.get();
        platform.owned = {x11};
        return platform;
    }

    static void press(const QString& keys)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
    }
};

// Another X client that holds a key combination on the root window.
struct OtherClient {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);

    ~OtherClient() { xcb_disconnect(connection); }

    // Grabs the key code of `keysym` with the modifiers and every lock state.
    void grab(xcb_keysym_t keysym, uint16_t modifiers)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
        ASSERT_NE(reply, nullptr);
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        for (int code = 0; code < count; ++code)
            if (symbols[code * reply->keysyms_per_keycode] == keysym)
                for (int locks : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
                    xcb_grab_key(connection, 1, root, uint16_t(modifiers | locks), xcb_keycode_t(setup->min_keycode + code),
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        std::free(reply);
        xcb_aux_sync(connection);
    }

    static void xcb_aux_sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

} // namespace

TEST_F(QuickPanelX11, CtrlAltSpaceWorksBesideTheWindowManagersAltSpaceWhichStaysSelectable)
{
    // Alt+Space held as the window managers hold it for their window menu.
    auto windowManager = std::make_unique<OtherClient>();
    windowManager->grab(0x20, XCB_MOD_MASK_1);
    openWith(QStringLiteral("lib"));
    start(x11Platform());
    ASSERT_TRUE(waitUntil([&] { return startDone && service(); }));
    EXPECT_FALSE(controller->error()) << "Ctrl+Alt+Space registered";

    press(QStringLiteral("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return panelWindow()->isVisible(); }));
    press(QStringLiteral("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return !panelWindow()->isVisible(); }));

    // Alt+Space while the window manager holds it: the change fails, is reported, and the default still works.
    const Hotkey altSpace = hotkeyFromEvent(Qt::Key_Space, Qt::AltModifier).value();
    EXPECT_FALSE(kit::waitFor(service()->changeHotkey(altSpace)));
    EXPECT_EQ(describeFailure(controller->error(), L::forLanguage(QStringLiteral("en"))),
              QString::fromUtf8("Could not register Alt+Space; another app may be using it. Choose another in “Quick Panel Shortcut…”."));
    EXPECT_FALSE(controller->settings().quickPanelHotkey());
    press(QStringLiteral("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return panelWindow()->isVisible(); }));

    // Where nothing holds it, Alt+Space is taken and stored.
    windowManager.reset();
    EXPECT_TRUE(kit::waitFor(service()->changeHotkey(altSpace)));
    EXPECT_EQ(controller->settings().quickPanelHotkey(), altSpace.toJson());
    press(QStringLiteral("alt+space"));
    ASSERT_TRUE(waitUntil([&] { return !panelWindow()->isVisible(); }));
}
