// What is left unsaved when the program ends, in a real session (tests/support/real_session.h): the program
// ends as Quit does and starts again.

#include "support/real_session.h"
#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace velumo::test;

// A note typed in the quick panel and left there is back in the panel at the next start, and nothing of it
// reached the library.
TEST(ProgramEnd, TheQuickNoteLeftInThePanelIsBackAtTheNextStart)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("a.md"), "# A\n"}});
    session.launch();
    session.waitForFile(session.home() + QStringLiteral("/velumo.log"), [](const QByteArray& bytes) { return bytes.contains("Quick panel ready"); });
    session.key(QStringLiteral("ctrl+alt+space"));
    session.waitForFocus(QStringLiteral("panelSearch"));
    session.key(QStringLiteral("Tab"));
    session.waitForFocus(QStringLiteral("panelCapture"));
    session.type(QStringLiteral("Left in the panel 记一笔"));
    session.waitUntil(QStringLiteral("the note typed"), [&] { return session.text(QStringLiteral("panelCapture")).endsWith(QStringLiteral("记一笔")); });
    session.quit();

    session.launch();
    session.waitForFile(session.home() + QStringLiteral("/velumo.log"), [](const QByteArray& bytes) { return bytes.count("Quick panel ready") == 2; });
    session.key(QStringLiteral("ctrl+alt+space"));
    session.waitForFocus(QStringLiteral("panelCapture"));
    EXPECT_EQ(session.text(QStringLiteral("panelCapture")), QStringLiteral("Left in the panel 记一笔"));
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("a.md")});
    session.quit();
}

// The last save fails (the page's name leaves no room for the temporary file a save writes first) and the
// program ends: the next start names the copy that holds the typed words, in the library's window.
TEST(ProgramEnd, AFailingLastSaveIsNamedAtTheNextStart)
{
    RealSession session;
    const QString name = QString(250, QLatin1Char('n')) + QStringLiteral(".md");
    session.library({{name, "# Page\n\nText\n"}});
    session.launchOnPage(name);
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" typed last"));
    session.waitUntil(QStringLiteral("the save to fail"), [&] { return session.text(QStringLiteral("saveState")).startsWith(QStringLiteral("Save failed")); });
    // The reason, in the window's words, before the page's path.
    EXPECT_EQ(session.text(QStringLiteral("saveState")),
              QStringLiteral("Save failed: The file name is too long: ") + session.home() + QStringLiteral("/library/") + name);
    session.quit();

    const QFileInfoList copies = QDir(session.appData() + QStringLiteral("/recovery")).entryInfoList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(readFile(copies.first().filePath()).contains("Text typed last"));
    session.launch();
    session.waitForShown(QStringLiteral("errorBanner:text"));
    const QString told = session.text(QStringLiteral("errorBanner:text"));
    EXPECT_TRUE(told.contains(QStringLiteral("your last changes are kept in ") + copies.first().filePath())) << told.toStdString();
    session.quit();
}
