// The welcome page with real keys (tests/support/real_session.h): Tab walks its entries and Return opens
// the focused one, also with the pointer resting on the page.

#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(WelcomeKeys, TabReachesTheEntriesAndReturnOpensTheFocusedOne)
{
    RealSession session;
    session.launch();
    session.hover(QStringLiteral("welcomeTitle"));
    const QString mainWindow = QString::fromStdString(session.status()["window"].get<std::string>());
    session.key(QStringLiteral("Tab"));
    session.waitForFocus(QStringLiteral("newLibrary"));
    session.key(QStringLiteral("Tab"));
    session.waitForFocus(QStringLiteral("openLibrary"));
    session.key(QStringLiteral("shift+Tab"));
    session.waitForFocus(QStringLiteral("newLibrary"));
    session.key(QStringLiteral("Tab"));
    session.waitForFocus(QStringLiteral("openLibrary"));

    // Return opens the folder chooser of "Open a Folder as Library" as a click does; Esc closes it again.
    session.key(QStringLiteral("Return"));
    const auto activeWindow = [&] { return QString::fromStdString(session.status()["window"].get<std::string>()); };
    session.waitUntil(QStringLiteral("the folder chooser"), [&] { return activeWindow() != mainWindow; });
    session.key(QStringLiteral("Escape"));
    session.waitUntil(QStringLiteral("the main window again"), [&] { return activeWindow() == mainWindow; });
    session.quit();
}
