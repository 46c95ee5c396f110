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
    session.launchOnPage(QStringLiteral("short.md"));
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
    session.launchOnPage(QStringLiteral("short.md"));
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

namespace {

// A page long enough to scroll: a heading and 150 numbered paragraphs.
QByteArray longPage()
{
    QByteArray page = "# Long\n";
    for (int i = 1; i <= 150; ++i)
        page += "\nParagraph " + QByteArray::number(i) + ".\n";
    return page;
}

void waitForCaretShown(RealSession& session)
{
    session.waitUntil(QStringLiteral("the caret in view"), [&] { return session.status()["caretShown"].get<bool>(); });
}

} // namespace

// Minimised, then shown again by a second launch: the editor that had the caret has it again, in either mode.
TEST(Focus, TheCaretComesBackWhenTheWindowIsShownAgain)
{
    RealSession session;
    const QString page = session.library({{QStringLiteral("short.md"), kShortPage}}) + QStringLiteral("/short.md");
    session.launchOnPage(QStringLiteral("short.md"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" one"));
    session.minimize();
    session.waitUntil(QStringLiteral("the window minimised"), [&] { return session.status()["window"] != "mainWindow"; });
    session.launchAgain();
    session.waitUntil(QStringLiteral("the window active"), [&] { return session.status()["window"] == "mainWindow"; });
    session.type(QStringLiteral(" two"));
    session.waitForFile(page, [](const QByteArray& bytes) { return bytes.contains("A short page. one two"); });

    session.key(QStringLiteral("ctrl+e"));
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.minimize();
    session.waitUntil(QStringLiteral("the window minimised"), [&] { return session.status()["window"] != "mainWindow"; });
    session.launchAgain();
    session.waitUntil(QStringLiteral("the window active"), [&] { return session.status()["window"] == "mainWindow"; });
    session.type(QStringLiteral(" three"));
    session.waitForFile(page, [](const QByteArray& bytes) { return bytes.contains("A short page. one two three"); });
    session.quit();
}

// A page chosen with the pointer takes the caret, from another page's editor or from the search box.
TEST(Focus, APageChosenWithThePointerTakesTheCaret)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("short.md"), kShortPage}, {QStringLiteral("other.md"), "# Other\n\nText.\n"}});
    session.launch();
    session.click(QStringLiteral("page:short.md"));
    session.type(QStringLiteral("Top "));
    session.waitForFile(root + QStringLiteral("/short.md"), [](const QByteArray& bytes) { return bytes.contains("# Top Short"); });

    session.click(QStringLiteral("page:other.md"));
    session.type(QStringLiteral("Top "));
    session.waitForFile(root + QStringLiteral("/other.md"), [](const QByteArray& bytes) { return bytes.contains("# Top Other"); });

    session.key(QStringLiteral("ctrl+k"));
    session.waitForFocus(QStringLiteral("search"));
    session.key(QStringLiteral("ctrl+e"));   // in the search box: the end of its line
    session.click(QStringLiteral("page:short.md"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral(" end"));
    session.waitForFile(root + QStringLiteral("/short.md"), [](const QByteArray& bytes) { return bytes.contains("A short page. end"); });
    session.quit();
}

// Edit → Source → Edit with the caret in the middle of the page, by the keys and by the buttons: the caret
// stays where it was, and the view follows it on a long page.
TEST(Focus, AModeSwitchKeepsTheCaretWhereItWas)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("modes.md"), "# Modes\n\nFirst line.\n\nSecond line here.\n\nThird.\n"},
                                          {QStringLiteral("long.md"), longPage()}});
    const QString modes = root + QStringLiteral("/modes.md");
    session.launchOnPage(QStringLiteral("modes.md"));
    session.key(QStringLiteral("ctrl+End Up Home Right Right Right Right Right Right"));
    session.key(QStringLiteral("ctrl+e"));
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.type(QStringLiteral("X"));
    session.waitForFile(modes, [](const QByteArray& bytes) { return bytes.contains("SecondX line here."); });

    session.key(QStringLiteral("ctrl+Home Down Down End"));
    chooseMode(session, false);
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    session.type(QStringLiteral("Y"));
    session.waitForFile(modes, [](const QByteArray& bytes) { return inOrder(bytes, {"First line.Y", "SecondX line here."}); });

    session.key(QStringLiteral("Left Left"));
    chooseMode(session, true);
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.type(QStringLiteral("Z"));
    session.waitForFile(modes, [](const QByteArray& bytes) { return bytes.contains("First lineZ.Y"); });

    // A long page: the far end, then the top, each shown after the switch.
    const QString longFile = root + QStringLiteral("/long.md");
    session.click(QStringLiteral("page:long.md"));
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+End BackSpace"));
    session.key(QStringLiteral("ctrl+e"));
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    waitForCaretShown(session);
    session.type(QStringLiteral(" end"));
    session.waitForFile(longFile, [](const QByteArray& bytes) { return bytes.contains("Paragraph 150. end"); });
    session.key(QStringLiteral("ctrl+Home"));
    chooseMode(session, true);
    session.waitForFocus(QStringLiteral("sourceEditor"));
    waitForCaretShown(session);
    session.key(QStringLiteral("ctrl+End"));
    chooseMode(session, false);
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    waitForCaretShown(session);
    session.quit();
}

// A source editor just opened with the Source button follows the caret to the page's end.
TEST(Focus, TheSourceViewFollowsTheCaretRightAfterTheSwitch)
{
    RealSession session;
    const QString page = session.library({{QStringLiteral("long.md"), longPage()}}) + QStringLiteral("/long.md");
    session.launch();
    session.click(QStringLiteral("page:long.md"));
    chooseMode(session, true);
    session.waitForFocus(QStringLiteral("sourceEditor"));
    session.key(QStringLiteral("ctrl+End"));
    session.type(QStringLiteral("Tail"));
    waitForCaretShown(session);
    session.waitForFile(page, [](const QByteArray& bytes) { return bytes.endsWith("Paragraph 150.\nTail"); });
    session.quit();
}

// Every window shortcut acts while the caret is in either editor, under X11's own key bindings (where
// Ctrl+E is the end of a line and Ctrl+K deletes the rest of it in text fields).
TEST(Focus, TheWindowsShortcutsWorkInBothEditors)
{
    RealSession session;
    session.library({{QStringLiteral("short.md"), "# Short\n\nA short page.\n\nAnother short line.\n"},
                     {QStringLiteral("other.md"), kShortPage}});
    session.launch();
    session.click(QStringLiteral("page:short.md"));
    session.waitForFocus(QStringLiteral("wysiwyg:editor"));
    session.key(QStringLiteral("ctrl+e"));
    for (const bool source : {true, false}) {
        SCOPED_TRACE(source ? "source editor" : "rich-text editor");
        const QString editor = source ? QStringLiteral("sourceEditor") : QStringLiteral("wysiwyg:editor");
        const QString otherEditor = source ? QStringLiteral("wysiwyg:editor") : QStringLiteral("sourceEditor");
        const auto backToEditor = [&] {
            session.click(editor);
            session.waitForFocus(editor);
        };
        backToEditor();

        // Esc during a search shows the folder again.
        session.key(QStringLiteral("ctrl+k"));
        session.waitForFocus(QStringLiteral("search"));
        session.type(QStringLiteral("another"));
        session.waitForGone(QStringLiteral("page:other.md"));
        backToEditor();
        session.key(QStringLiteral("Escape"));
        session.waitForShown(QStringLiteral("page:other.md"));

        session.key(QStringLiteral("ctrl+e"));
        session.waitForFocus(otherEditor);
        session.key(QStringLiteral("ctrl+e"));
        session.waitForFocus(editor);

        for (const char* keys : {"ctrl+n", "ctrl+shift+n"}) {
            session.key(QString::fromLatin1(keys));
            session.waitForFocus(QStringLiteral("promptName:field"));
            session.key(QStringLiteral("Escape"));
            session.waitForGone(QStringLiteral("promptName"));
            session.waitForFocus(editor);
        }

        session.key(QStringLiteral("ctrl+o"));
        session.waitUntil(QStringLiteral("the folder dialog"), [&] { return session.status()["window"] != "mainWindow"; });
        session.key(QStringLiteral("Escape"));
        session.waitUntil(QStringLiteral("the main window"), [&] { return session.status()["window"] == "mainWindow"; });
        session.waitForFocus(editor);

        session.key(QStringLiteral("ctrl+shift+l"));
        session.waitForShown(QStringLiteral("findRow"));
        session.key(QStringLiteral("ctrl+shift+l"));
        session.waitForGone(QStringLiteral("findRow"));
        backToEditor();

        session.key(QStringLiteral("ctrl+f"));
        session.waitForFocus(QStringLiteral("findField"));
        session.type(QStringLiteral("short"));
        session.waitForShown(QStringLiteral("findCount"));
        backToEditor();
        // Find next and previous go from match to match: the count shows which one is current.
        const auto current = [&] { return session.text(QStringLiteral("findCount")); };
        const QString first = current();
        session.key(QStringLiteral("ctrl+g"));
        session.waitUntil(QStringLiteral("Ctrl+G to go to the next match"), [&] { return current() != first; });
        session.key(QStringLiteral("ctrl+shift+g"));
        session.waitUntil(QStringLiteral("Ctrl+Shift+G to go back"), [&] { return current() == first; });

        if (source)
            session.key(QStringLiteral("ctrl+e"));
    }
    session.quit();
}
