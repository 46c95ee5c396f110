// The program under openbox as a Linux user starts it (tests/support/real_session.h): the quick panel's
// default hotkey is one the window manager leaves free, so the start registers it and reports no failure,
// and the real key combination toggles the panel.

#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(DesktopSession, TheDefaultHotkeyIsFreeUnderOpenboxAndTogglesThePanel)
{
    RealSession session;
    session.library({{QStringLiteral("a.md"), "# A\n"}});
    session.launch();
    const QString log = session.home() + QStringLiteral("/velumo.log");
    const QByteArray ready = session.waitForFile(log, [](const QByteArray& bytes) { return bytes.contains("Quick panel ready"); });
    EXPECT_TRUE(ready.contains("Quick panel ready, shortcut Ctrl+Alt+Space")) << ready.constData();
    EXPECT_FALSE(session.find(QStringLiteral("errorBanner")));

    session.key(QStringLiteral("ctrl+alt+space"));
    session.waitForShown(QStringLiteral("panelSearch"));
    session.key(QStringLiteral("ctrl+alt+space"));
    session.waitForGone(QStringLiteral("panelSearch"));
    session.quit();
}
