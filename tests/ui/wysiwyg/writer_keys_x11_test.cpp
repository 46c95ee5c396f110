// What a writer's real keys do in Edit and Source mode (tests/support/real_session.h), the page file checked
// after each case. Each case opens its own page and clicks below its text, which puts the caret at the
// page's end, then plays its keys.

#include "support/real_session.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velumo::test;

namespace {

struct KeysCase {
    const char* file;
    const char* page;
    // Text typed as it stands; a name in braces is one key as xdotool names it ("{Return}", "{shift+Tab}").
    const char* keys;
    const char* saved;
};

void play(RealSession& session, const QString& keys)
{
    for (int i = 0; i < keys.size();) {
        const int close = keys.indexOf(QLatin1Char('}'), i);
        if (keys.at(i) == QLatin1Char('{') && close > i) {
            session.key(keys.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const int next = keys.indexOf(QLatin1Char('{'), i);
        const int end = next < 0 ? int(keys.size()) : next;
        session.type(keys.mid(i, end - i));
        i = end;
    }
}

// Writes the cases' pages, starts the program and plays every case in Edit mode (or in Source mode).
void playAll(const std::vector<KeysCase>& cases, bool source = false)
{
    RealSession session;
    QList<std::pair<QString, QByteArray>> files;
    for (const KeysCase& c : cases)
        files.append({QString::fromLatin1(c.file), QByteArray(c.page)});
    const QString root = session.library(files);
    session.launch();
    if (source) {
        session.click(QStringLiteral("page:") + QString::fromLatin1(cases.front().file));
        const QRect toggle = session.waitForShown(QStringLiteral("mode"));
        session.clickAt({toggle.left() + toggle.width() * 3 / 4, toggle.center().y()});
    }
    const QString editor = source ? QStringLiteral("sourceEditor") : QStringLiteral("wysiwyg:editor");
    for (const KeysCase& c : cases) {
        session.click(QStringLiteral("page:") + QString::fromLatin1(c.file));
        session.click(editor);
        session.waitForFocus(editor);
        play(session, QString::fromUtf8(c.keys));
        session.waitForFile(root + QLatin1Char('/') + QString::fromLatin1(c.file), QByteArray(c.saved));
        session.waitForFocus(editor);
    }
    session.quit();
}

} // namespace

TEST(WriterKeys, ASlashInsideAWordOrInCodeIsText)
{
    playAll({
        {"km.md", "", "speed km/h{Return}next", "speed km/h\n\nnext\n"},
        {"words.md", "", "coffee w/o, and/or I/O{Return}x", "coffee w/o, and/or I/O\n\nx\n"},
        {"code.md", "```\nhalf = \n```\n\nend\n", "{ctrl+Home}{End}n/2{Return}x", "```\nhalf = n/2\nx\n```\n\nend\n"},
        {"menu.md", "", "/h2{Return}Title", "## Title\n"},
    });
}

TEST(WriterKeys, EnterInATableCellAddsNoLineToIt)
{
    const char* table = "| a | b |\n| --- | --- |\n| c | d |\n";
    playAll({
        // Up from below the table enters "c", under the caret; Tab goes on to the end of "d".
        {"table.md", table, "{Up}{Tab}{Return}x{shift+Return}y", "| a | b |\n| --- | --- |\n| c | dxy |\n"},
    });
}

// The click below a table puts the caret in a paragraph after it; Up goes into the cell above the caret.
TEST(WriterKeys, TableCellsRunRowByRow)
{
    const char* table = "| A | B |\n|---|---|\n| one | two |\n| three | four |\n";
    playAll({
        {"right.md", table, "{Up}{Up}{End}{Right}{Right}X", "| A | B |\n|---|---|\n| one | tXwo |\n| three | four |\n"},
        {"left.md", table, "{Up}{Up}{End}{Right}{Left}{Left}Y", "| A | B |\n|---|---|\n| onYe | two |\n| three | four |\n"},
        {"next.md", table, "{Up}{Left}Z", "| A | B |\n|---|---|\n| one | twoZ |\n| three | four |\n"},
    });
}

TEST(WriterKeys, ASelectionTakesInOnlyTheCellsItCrosses)
{
    playAll({
        {"right.md", "| A | B |\n|---|---|\n| one | two |\n", "{Up}{Home}{Right}{shift+Right}{shift+Right}{shift+Right}{shift+Right}X",
         "| A | B |\n|---|---|\n| oX | wo |\n"},
        {"down.md", "| A | B |\n|---|---|\n| one | two |\n\nbelow\n", "{Up}{Home}{shift+Down}{shift+Down}{Delete}",
         "| A | B |\n|---|---|\n|  |  |\n"},
    });
}

TEST(WriterKeys, TabStaysInTheRichTextEditor)
{
    playAll({
        {"para.md", "para\n", "{Tab}x{shift+Tab}y", "paraxy\n"},
        {"code.md", "```\na\n```\n\nend\n", "{ctrl+Home}{Tab}x", "```\n  xa\n```\n\nend\n"},
        {"list.md", "- a\n- b\n", "{Tab}x", "- a\n  - bx\n"},
    });
}

TEST(WriterKeys, TabIndentsAndShiftTabOutdentsInTheSourceEditor)
{
    playAll({
        {"notes.md", "a\nb\n", "{ctrl+Home}{Tab}x", "  xa\nb\n"},
        {"plain.txt", "a\n  b\n", "{ctrl+Home}{Down}{shift+Tab}y", "a\nyb\n"},
    }, true);
}

TEST(WriterKeys, TheCaretReachesBelowTheLastBlock)
{
    playAll({
        // A click below the page.
        {"code.md", "# T\n\n```\ncode\n```\n", "after", "# T\n\n```\ncode\n```\n\nafter\n"},
        {"table.md", "| a |\n| --- |\n| c |\n", "after", "| a |\n| --- |\n| c |\n\nafter\n"},
        {"rule.md", "text\n\n---\n", "after", "text\n\n---\n\nafter\n"},
        {"image.md", "text\n\n![](pic.png)\n", "after", "text\n\n![](pic.png)\n\nafter\n"},
        // Down, and Enter on the code's empty last line (the empty paragraph the click added taken back first).
        {"down.md", "```\ncode\n```\n", "{BackSpace}{Down}after", "```\ncode\n```\n\nafter\n"},
        {"enter.md", "```\ncode\n```\n", "{BackSpace}{Return}{Return}after", "```\ncode\n```\n\nafter\n"},
    });
}

TEST(WriterKeys, BackspaceOrDeleteNextToAnImageSelectsItFirst)
{
    const char* page = "Para one.\n\n![](https://example.com/x.png)\n\nPara two text here.\n";
    playAll({
        {"after.md", page, "{Home}{BackSpace}{Right}x",
         "Para one.\n\n![](https://example.com/x.png)\n\nxPara two text here.\n"},
        {"before.md", page, "{ctrl+Home}{End}{Delete}{Left}y",
         "Para one.y\n\n![](https://example.com/x.png)\n\nPara two text here.\n"},
        {"twice.md", page, "{Home}{BackSpace}{BackSpace}", "Para one.\n\nPara two text here.\n"},
    });
}

// Another program changes the open page while the writer types: the caret stays where it was.
TEST(WriterKeys, AnOutsideChangeKeepsTheCaret)
{
    RealSession session;
    const QString root = session.library({{QStringLiteral("synced.md"), "# Title\n\nfirst para\n"}});
    const QString page = root + QStringLiteral("/synced.md");
    session.launchOnPage(QStringLiteral("synced.md"));
    session.type(QStringLiteral(" typed"));
    session.waitForFile(page, "# Title\n\nfirst para typed\n");
    session.waitForIdle();
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# Title\n\nfirst para typed\n\nadded by sync\n");
    file.close();
    // The reloaded page's count in the status bar: "#Title", "firstparatyped" and "addedbysync".
    session.waitUntil(QStringLiteral("the editor showing the change"), [&] {
        return QByteArray::fromStdString(session.tree().dump()).contains("\"31 characters\"");
    });
    session.type(QStringLiteral(" more"));
    session.waitForFile(page, "# Title\n\nfirst para typed more\n\nadded by sync\n");
    session.quit();
}

TEST(WriterKeys, ListsAndParagraphsKeepTheirForm)
{
    playAll({
        // Sub-items indented with a tab: a letter typed at the page's end changes only its line.
        {"tabs.md", "Shopping:\n\n- fruit\n\t- apples\n\t- pears\n- bread\n", "s",
         "Shopping:\n\n- fruit\n\t- apples\n\t- pears\n- breads\n"},
        // Lists side by side with other markers and looseness stay apart.
        {"neighbours.md", "- a\n- b\n    - deep\n\n+ c\n+ d\n\n* e\n\n* f\n\n1. x\n1. y\n\n3) three\n4) four\n",
         "{ctrl+Home}{Down}{Down}{End}Q", "- a\n- b\n    - deepQ\n\n+ c\n+ d\n\n* e\n\n* f\n\n1. x\n1. y\n\n3) three\n4) four\n"},
        // Text typed on the blank line between an item's paragraphs is a paragraph of its own.
        {"paragraphs.md", "- item one\n\n  its second paragraph\n- item two\n", "{ctrl+Home}{End}{Right}velumo",
         "- item one\n\n  velumo\n\n  its second paragraph\n- item two\n"},
    });
}
