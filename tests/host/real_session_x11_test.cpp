// The program as a user meets it, driven by real X input (tests/support/real_session.h): what is typed
// reaches the page file, in order, across autosave pauses.

#include "support/real_session.h"
#include "support/test_files.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(RealSession, TypedTextReachesThePageAcrossAutosavePauses)
{
    RealSession session;
    const QString page = session.library({{QStringLiteral("short.md"), "# Short\n\nA short page.\n"}}) + QStringLiteral("/short.md");
    session.launchOnPage(QStringLiteral("short.md"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" One"));
    session.waitForFile(page, "# Short\n\nA short page. One\n");
    session.type(QStringLiteral(" two, 世界"));
    session.waitForFile(page, "# Short\n\nA short page. One two, 世界\n");
    session.quit();
}

namespace {

// Types a name into the open name prompt and confirms it.
void answerPrompt(RealSession& session, const QString& name)
{
    session.waitForShown(QStringLiteral("dialog:confirm"));
    session.key(QStringLiteral("ctrl+a"));
    session.type(name);
    session.key(QStringLiteral("Return"));
}

} // namespace

// A newcomer's first minutes as one session: a new library and page, typing with pauses past the autosave
// in both modes (switched with the title bar's buttons), a toolbar click, find, another page, Close Library
// right after typing, the library reopened, Quit and a new start. Every keystroke reaches the files, in order.
TEST(RealSession, ANewcomersFirstMinutesLoseNoKeystroke)
{
    RealSession session;
    const QString parent = session.home() + QStringLiteral("/libraries");
    QDir().mkpath(parent);
    session.launch();
    session.click(QStringLiteral("newLibrary"));
    answerPrompt(session, QStringLiteral("Notes"));
    // The folder to make it in, typed into the folder dialog.
    session.waitUntil(QStringLiteral("the folder dialog"), [&] { return session.status()["window"] != "mainWindow"; });
    session.type(parent);
    session.key(QStringLiteral("Return"));
    session.waitForShown(QStringLiteral("workspacePage"));

    const QString first = parent + QStringLiteral("/Notes/First.md");
    session.key(QStringLiteral("ctrl+n"));
    answerPrompt(session, QStringLiteral("First"));
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    session.type(QStringLiteral("Hello"));
    session.waitForFile(first, [](const QByteArray& bytes) { return bytes.contains("Hello"); });
    session.type(QStringLiteral(" world 你好"));
    session.waitForFile(first, [](const QByteArray& bytes) { return bytes.contains("Hello world 你好"); });

    const QRect mode = session.waitForShown(QStringLiteral("mode"));
    session.clickAt({mode.left() + mode.width() * 3 / 4, mode.center().y()});
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral("Second line"));
    session.waitForFile(first, [](const QByteArray& bytes) { return inOrder(bytes, {"Hello world 你好", "Second line"}); });
    session.type(QStringLiteral(" more"));
    session.click(QStringLiteral("fmt:bullet"));
    session.type(QStringLiteral(" after"));
    session.waitForFile(first, [](const QByteArray& bytes) { return inOrder(bytes, {"Hello world 你好", "- Second line more after"}); });

    session.key(QStringLiteral("ctrl+f"));
    session.waitForFocus(QStringLiteral("findField"));
    session.type(QStringLiteral("more"));
    session.key(QStringLiteral("Return Escape Escape"));
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" found"));
    session.waitForFile(first, [](const QByteArray& bytes) { return inOrder(bytes, {"Hello world 你好", "- Second line more after found"}); });

    const QString second = parent + QStringLiteral("/Notes/Second.md");
    session.click(QStringLiteral("newPageButton"));
    answerPrompt(session, QStringLiteral("Second"));
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    session.type(QStringLiteral("Right before closing"));
    session.click(QStringLiteral("menu:file"));
    session.click(QStringLiteral("menu:closeLibrary"));
    session.waitForShown(QStringLiteral("welcomePage"));
    session.waitForFile(second, [](const QByteArray& bytes) { return bytes.contains("Right before closing"); });

    session.click(QStringLiteral("recent:Notes"));
    session.click(QStringLiteral("page:First.md"));
    session.quit();
    session.launch();
    session.waitForShown(QStringLiteral("page:Second.md"));
    EXPECT_TRUE(inOrder(readFile(first), {"Hello world 你好", "- Second line more after found"}));
    EXPECT_TRUE(readFile(second).contains("Right before closing"));
    session.quit();
}
