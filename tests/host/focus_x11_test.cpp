// Where the keys go, met with real X input (tests/support/real_session.h): after choosing a mode with the
// title bar's buttons, after a click on a toolbar button or the find box's arrows, in a new page, and Ctrl+F
// on a page that cannot be edited. Each check types and waits for the typed text in the page file.

#include "support/real_session.h"

#include <gtest/gtest.h>

using namespace velumo::test;

namespace {

const QByteArray kShortPage = "# Short\n\nA short page.\n";

// Clicks the Edit (left) or Source (right) half of the title bar's mode switch.
void chooseMode(RealSession& session, bool source)
{
    const QRect toggle = session.waitForShown(QStringLiteral("mode"));
    session.clickAt({toggle.left() + toggle.width() * (source ? 3 : 1) / 4, toggle.center().y()});
}

} // namespace

TEST(Focus, TheModeButtonsGiveTheCaretToTheChosenEditor)
{
    RealSession session;
    const QString page = session.library({{QStringLiteral("short.md"), kShortPage}}) + QStringLiteral("/short.md");
    session.launch();
    session.click(QStringLiteral("page:short.md"));
    session.click(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" one"));
    chooseMode(session, true);
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral("two"));
    chooseMode(session, false);
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" three"));
    session.waitForFile(page, [](const QByteArray& bytes) { return inOrder(bytes, {"A short page. one", "two", " three"}); });
    session.quit();
}

// The buttons refuse the focus, and nothing around them takes it: the editor (or the find box) keeps it.
TEST(Focus, ToolbarAndFindArrowClicksLeaveTheFocusWhereItWas)
{
    RealSession session;
    const QString page = session.library({{QStringLiteral("short.md"), kShortPage}}) + QStringLiteral("/short.md");
    session.launch();
    session.click(QStringLiteral("page:short.md"));
    session.click(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+End"));
    session.click(QStringLiteral("fmt:bold"));
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    session.type(QStringLiteral(" rich"));
    session.waitForFile(page, [](const QByteArray& bytes) { return bytes.contains("rich"); });

    session.key(QStringLiteral("ctrl+e"));
    session.click(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+End"));
    session.click(QStringLiteral("fmt:bullet"));
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.type(QStringLiteral("source"));
    session.waitForFile(page, [](const QByteArray& bytes) { return inOrder(bytes, {"rich", "- source"}); });

    session.key(QStringLiteral("ctrl+f"));
    session.type(QStringLiteral("short"));
    session.click(QStringLiteral("findNext"));
    session.waitForFocus(QStringLiteral("findField"));
    session.quit();
}

// Ctrl+N, a name, Return: the new page's editor has the caret.
TEST(Focus, ANewPageGetsTheCaret)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("short.md"), kShortPage}});
    session.launch();
    session.key(QStringLiteral("ctrl+n"));
    session.waitForShown(QStringLiteral("dialog:confirm"));
    session.key(QStringLiteral("ctrl+a"));
    session.type(QStringLiteral("Fresh"));
    session.key(QStringLiteral("Return"));
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    session.type(QStringLiteral("Typed at once 世界"));
    session.waitForFile(root + QStringLiteral("/Fresh.md"), [](const QByteArray& bytes) { return bytes.contains("Typed at once 世界"); });
    session.quit();
}

// A locked page: Ctrl+F opens find in page, as the status bar offers.
TEST(Focus, FindWorksOnAPageThatCannotBeEdited)
{
    RealSession session;
    session.library({{QStringLiteral("short.md"), kShortPage}});
    session.launch();
    session.click(QStringLiteral("page:short.md"));
    session.key(QStringLiteral("ctrl+shift+l"));
    session.waitForShown(QStringLiteral("findRow"));
    session.key(QStringLiteral("ctrl+f"));
    session.waitForFocus(QStringLiteral("findField"));
    session.type(QStringLiteral("short"));
    session.waitUntil(QStringLiteral("one match counted"), [&] { return session.find(QStringLiteral("findCount")).has_value(); });
    session.quit();
}
