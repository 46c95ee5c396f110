// What a writer types in Edit mode, key by key, and the Markdown the page is then saved as. Each table is
// one behaviour; a page's "‸" is where the caret stands (two select the text between them).

#include "shown_wysiwyg_editor.h"
#include "ui/wysiwyg/wysiwyg_find.h"

#include "kit/richtext/view/components/list_components.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace velumo;
using test::ShownEditor;

namespace {

struct TypingCase {
    const char* page;
    const char* keys;
    const char* saved;
};

void expectSaved(const TypingCase& c)
{
    ShownEditor e(QString::fromUtf8(c.page));
    e.press(QString::fromUtf8(c.keys));
    EXPECT_EQ(e.markdown().toStdString(), c.saved) << c.page << " + " << c.keys;
}

} // namespace

TEST(WriterTyping, ASlashInsideAWordOrInCodeIsText)
{
    const TypingCase cases[] = {
        {"‸\n", "speed km/h{Enter}next", "speed km/h\n\nnext\n"},
        {"‸\n", "coffee w/o{Enter}", "coffee w/o\n"},
        {"‸\n", "you and/or{Enter}x", "you and/or\n\nx\n"},
        {"‸\n", "I/O{Enter}x", "I/O\n\nx\n"},
        {"```\nhalf = ‸\n```\n", "n/2{Enter}", "```\nhalf = n/2\n\n```\n"},
        {"```\nhalf = ‸\n```\n", "n / 2{Enter}x", "```\nhalf = n / 2\nx\n```\n"},
        {"‸\n", "see `a /b` c", "see `a /b` c\n"},
        // After white space the menu opens; a query that names no item, or white space, leaves the text.
        {"‸\n", "in /usr/bin{Enter}x", "in /usr/bin\n\nx\n"},
        {"‸\n", "1 / 2{Enter}x", "1 / 2\n\nx\n"},
        // The menu as meant: at the start of a block or after a blank.
        {"‸\n", "/h2{Enter}Title", "## Title\n"},
        {"| ‸ | b |\n| --- | --- |\n| c | d |\n", "/h2{Enter}", "| /h2 | b |\n| --- | --- |\n| c | d |\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, EnterInATableCellAddsNoLineToIt)
{
    const TypingCase cases[] = {
        {"| a‸ | b |\n| --- | --- |\n| c | d |\n", "{Enter}x", "| ax | b |\n| --- | --- |\n| c | d |\n"},
        {"| a | b |\n| --- | --- |\n| c‸ | d |\n", "{S-Enter}x", "| a | b |\n| --- | --- |\n| cx | d |\n"},
        {"| ‸abc‸ | b |\n| --- | --- |\n| c | d |\n", "{Enter}", "|  | b |\n| --- | --- |\n| c | d |\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, TabStaysInTheEditor)
{
    const TypingCase cases[] = {
        // Where Tab has nothing to do it does nothing, and the next keys still type into the page.
        {"‸para\n", "{Tab}x{S-Tab}y", "xypara\n"},
        // Code: the lines the selection touches are indented and outdented.
        {"```\n‸a\nb\n```\n", "{Tab}", "```\n  a\nb\n```\n"},
        {"```\n‸a\nb‸\n```\n", "{Tab}{Tab}{S-Tab}x", "```\n  x\n```\n"},
        {"```\n    a‸\n```\n", "{S-Tab}x", "```\n  ax\n```\n"},
        // A selection that ends at the start of a line leaves that line; blank lines stay empty.
        {"```\n‸a\nb\n‸c\n```\n", "{Tab}", "```\n  a\n  b\nc\n```\n"},
        {"```\n‸a\n\nb‸\n```\n", "{Tab}", "```\n  a\n\n  b\n```\n"},
        {"```\n‸  a\n  b\n‸  c\n```\n", "{S-Tab}", "```\na\nb\n  c\n```\n"},
        // Lists nest, tables move between cells, as before.
        {"- a\n- ‸b\n", "{Tab}", "- a\n  - b\n"},
        {"| ‸a | b |\n| --- | --- |\n| c | d |\n", "{Tab}x", "| a | bx |\n| --- | --- |\n| c | d |\n"},
    };
    for (const TypingCase& c : cases) {
        ShownEditor e(QString::fromUtf8(c.page));
        auto* elsewhere = new QLineEdit(&e.window);
        elsewhere->show();
        e.view().setFocus();
        e.press(QString::fromUtf8(c.keys));
        EXPECT_EQ(e.markdown().toStdString(), c.saved) << c.page << " + " << c.keys;
        EXPECT_EQ(QApplication::focusWidget(), &e.view()) << c.page << " + " << c.keys;
    }
}

TEST(WriterTyping, TheCaretReachesBelowTheLastBlock)
{
    const TypingCase cases[] = {
        {"```\ncode‸\n```\n", "{Down}after", "```\ncode\n```\n\nafter\n"},
        {"```\ncode‸\n```\n", "{Enter}{Enter}after", "```\ncode\n```\n\nafter\n"},
        {"```\ncode‸\n```\n", "{Enter}x{Enter}y", "```\ncode\nx\ny\n```\n"},
        // Down from a table's last row leaves the table, from another row goes to the cell below.
        {"| a | b |\n| --- | --- |\n| c‸ | d |\n", "{Down}after", "| a | b |\n| --- | --- |\n| c | d |\n\nafter\n"},
        {"| a‸ | b |\n| --- | --- |\n| c | d |\n\nend\n", "{Down}x{Down}{End}y",
         "| a | b |\n| --- | --- |\n| cx | d |\n\nendy\n"},
        {"para‸\n\n---\n", "{Down}after", "para\n\n---\n\nafter\n"},
        {"para‸\n\n![](x.png)\n", "{Down}after", "para\n\n![](x.png)\n\nafter\n"},
        // A page that ends with text goes on as before.
        {"# Head‸\n", "{Down}x", "# Headx\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, BracketsAtTheStartOfABulletMakeAToDo)
{
    const TypingCase cases[] = {
        {"‸\n", "- [ ] buy milk", "- [ ] buy milk\n"},
        {"‸\n", "- [x] done", "- [x] done\n"},
        {"‸\n", "* [] a", "- [ ] a\n"},
        {"‸\n", "- a{Enter}{Tab}[ ] b", "- a\n  - [ ] b\n"},
        {"- a ‸\n", "[ ] b", "- a \\[ \\] b\n"},
        {"‸\n", "1. [ ] n", "1. \\[ \\] n\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, TextTypedAtTheEndOfALinkOrCodeIsPlain)
{
    const TypingCase cases[] = {
        {"see [[Other Page]]‸\n", " more", "see [[Other Page]] more\n"},
        {"see [[Other Page|other]]‸\n", " more", "see [[Other Page|other]] more\n"},
        {"[site](https://x.org)‸\n", " now", "[site](https://x.org) now\n"},
        {"calc `x`‸\n", " after", "calc `x` after\n"},
        // Inside them typing goes on in them.
        {"[si‸te](https://x.org)\n", "X", "[siXte](https://x.org)\n"},
        {"calc `a‸b`\n", "X", "calc `aXb`\n"},
        // Code or a link deleted up to its end keeps the caret inside them.
        {"calc `abc`‸\n", "{BS}d", "calc `abd`\n"},
        {"calc `abc` ‸\n", "{BS}d", "calc `abc`d\n"},
        {"[site](https://x.org)‸\n", "{BS}e", "[site](https://x.org)\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, AnUnclosedBacktickStopsEmphasis)
{
    const TypingCase cases[] = {
        {"‸\n", "calc `a*b*c` end", "calc `a*b*c` end\n"},
        {"‸\n", "`a_b_ and **c**", "\\`a\\_b\\_ and \\*\\*c\\*\\*\n"},
        {"‸\n", "`x` and *y*", "`x` and *y*\n"},
        {"‸\n", "*a* `b`", "*a* `b`\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, TextTypedOverASelectionKeepsItsMarks)
{
    const TypingCase cases[] = {
        {"a **‸bold‸** b\n", "new", "a **new** b\n"},
        {"‸*it*‸\n", "X", "*X*\n"},
        {"**bo‸ld‸** x\n", "x", "**box** x\n"},
        {"[‸site‸](https://x.org)\n", "web", "[web](https://x.org)\n"},
        {"see [[Other|‸other‸]]\n", "Next", "see [[Other|Next]]\n"},
        {"‸plain‸ text\n", "new", "new text\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, TableCellsRunRowByRow)
{
    const TypingCase cases[] = {
        // Right and Left go on to the next and previous cell of the row, then to the next and previous row.
        {"| A | B |\n|---|---|\n| one‸ | two |\n| three | four |\n", "{Right}{Right}X",
         "| A | B |\n|---|---|\n| one | tXwo |\n| three | four |\n"},
        {"| A | B |\n|---|---|\n| one | ‸two |\n| three | four |\n", "{Left}X",
         "| A | B |\n|---|---|\n| oneX | two |\n| three | four |\n"},
        {"| A | B |\n|---|---|\n| one | two‸ |\n| three | four |\n", "{Right}X",
         "| A | B |\n|---|---|\n| one | two |\n| Xthree | four |\n"},
        {"| A | B |\n|---|---|\n| one | two |\n| ‸three | four |\n", "{Left}X",
         "| A | B |\n|---|---|\n| one | twoX |\n| three | four |\n"},
        // A selection made with Shift takes in the next cell of the row.
        {"| A | B |\n|---|---|\n| one‸ | two |\n| three | four |\n", "{S-Right}{S-Right}X",
         "| A | B |\n|---|---|\n| oneX | wo |\n| three | four |\n"},
        {"| A | B |\n|---|---|\n| one | two |\n| ‸three | four |\n", "{S-Left}{S-Left}X",
         "| A | B |\n|---|---|\n| one | twX |\n| three | four |\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, ASelectionTakesInOnlyTheCellsItCrosses)
{
    const TypingCase cases[] = {
        // Past the end of "one" the selection goes on into "two", never into the header.
        {"| A | B |\n|---|---|\n| o‸ne | two |\n", "{S-Right}{S-Right}{S-Right}{S-Right}X",
         "| A | B |\n|---|---|\n| oX | wo |\n"},
        // Down the last row and out of the table: the rest of that row and the text below it.
        {"| A | B |\n|---|---|\n| o‸ne | two |\n\nbelow\n", "{Home}{S-Down}{S-Down}{Del}",
         "| A | B |\n|---|---|\n|  |  |\n"},
        // Up a row and back over the header's first cell: every cell between them in reading order.
        {"| A | B |\n|---|---|\n| one | two‸ |\n", "{S-Up}{S-Left}{S-Left}X", "| AX |  |\n|---|---|\n|  |  |\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, UpAndDownEnterTheTableCellUnderTheCaret)
{
    const TypingCase cases[] = {
        {"| A | B |\n|---|---|\n| one | two |\n\n‸below\n", "{Up}X", "| A | B |\n|---|---|\n| Xone | two |\n\nbelow\n"},
        {"| A | B |\n|---|---|\n| one | two |\n\nbelow, under the second column‸\n", "{Up}X",
         "| A | B |\n|---|---|\n| one | twoX |\n\nbelow, under the second column\n"},
        {"‸above\n\n| A | B |\n|---|---|\n| one | two |\n", "{Down}X", "above\n\n| XA | B |\n|---|---|\n| one | two |\n"},
        {"above, over the second column‸\n\n| A | B |\n|---|---|\n| one | two |\n", "{Down}X",
         "above, over the second column\n\n| A | BX |\n|---|---|\n| one | two |\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, FindStepsThroughATableRowByRow)
{
    // "t" stands in "two" (row 1) and in "three" (row 2): the second match is the one in row 2.
    ShownEditor e(QString::fromUtf8("| A | B |\n|---|---|\n| one | two |\n| three | four |\n"));
    WysiwygFind find(e.state);
    find.input().setText(QStringLiteral("t"));
    find.next();
    find.exit();
    e.view().setFocus();
    e.press(QStringLiteral("X"));
    EXPECT_EQ(e.markdown().toStdString(), "| A | B |\n|---|---|\n| one | two |\n| Xhree | four |\n");
}

// What a copy puts on the clipboard: its text as plain text, and in its HTML these parts in this order.
TEST(WriterTyping, CopiedBlocksKeepTheirKindsAndATableReadsRowByRow)
{
    struct CopyCase {
        const char* page;
        const char* keys;
        const char* plain;
        QList<QByteArray> html;
    };
    const CopyCase cases[] = {
        {"| A | B |\n|---|---|\n| one‸ | two |\n| three | four |\n", "{C-a}{C-c}", "A\tB\none\ttwo\nthree\tfour",
         {"<table>", "<th>A</th>", "<th>B</th>", "<td>one</td>", "<td>two</td>", "<td>three</td>", "<td>four</td>",
          "</table>"}},
        {"# ‸Title\n\nSome text.\n\n---\n\n| a | b |\n|---|---|\n| 1 | 2 |\n", "{C-a}{C-c}",
         "Title\nSome text.\na\tb\n1\t2",
         {"<h1>Title</h1>", "<p>Some text.</p>", "<hr", "<table>", "<th>a</th>", "<td>2</td>", "</table>"}},
        // From the middle of a table to the text after it: the rows it touches, as a table.
        {"| A | B |\n|---|---|\n| one | t‸wo |\n| three | four |\n\nafter‸\n", "{C-c}", "wo\nthree\tfour\nafter",
         {"<table>", "<th></th>", "<th>wo</th>", "<td>three</td>", "<td>four</td>", "</table>", "<p>after</p>"}},
    };
    for (const CopyCase& c : cases) {
        ShownEditor e(QString::fromUtf8(c.page));
        e.press(QString::fromUtf8(c.keys));
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(data) << c.page;
        EXPECT_EQ(data->text().toStdString(), c.plain) << c.page;
        const QByteArray html = data->html().toUtf8();
        qsizetype at = 0;
        for (const QByteArray& part : c.html) {
            at = html.indexOf(part, at);
            ASSERT_GE(at, 0) << c.page << ": no " << part.toStdString() << " in order in\n" << html.toStdString();
        }
    }
}

TEST(WriterTyping, ASelectionOverSeveralBlocksIsCopiedAsTheyAre)
{
    const TypingCase cases[] = {
        // The whole page, pasted after itself.
        {"# ‸Title\n\nSome text.\n\n---\n\n| a | b |\n|---|---|\n| 1 | 2 |\n", "{C-a}{C-c}{Down}{C-v}",
         "# Title\n\nSome text.\n\n---\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n# Title\n\nSome text.\n\n---\n\n"
         "| a | b |\n| --- | --- |\n| 1 | 2 |\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, AnEditedTableRowKeepsItsPaddingAndEscapesNothingNew)
{
    const TypingCase cases[] = {
        {"| Locale | Name |\n| ------ | ---- |\n| zh_TW‸  | 繁體 |\n", "X", "| Locale | Name |\n| ------ | ---- |\n| zh_TWX  | 繁體 |\n"},
        {"| Locale | Name |\n| ------ | ---- |\n| zh_TW  | 繁體‸ |\n", "X", "| Locale | Name |\n| ------ | ---- |\n| zh_TW  | 繁體X |\n"},
        {"| Link      | Note |\n| --------- | ---- |\n| [互動式]  | a‸   |\n", "b",
         "| Link      | Note |\n| --------- | ---- |\n| [互動式]  | ab   |\n"},
        {"| 名稱   | 說明     |\n|--------|----------|\n| 甲‸     | 第一項   |\n", "乙",
         "| 名稱   | 說明     |\n|--------|----------|\n| 甲乙     | 第一項   |\n"},
        {"| a | b |\n|---|---|\n| x‸ |  |\n", "{Tab}velumo", "| a | b |\n|---|---|\n| x | velumo |\n"},
        // Blanks at the ends of a cell are not written: a blank typed first into a new cell, or the one the
        // writer stands after when the page is saved.
        {"| a | b |\n|---|---|\n| x‸ |  |\n", "{Tab} velumo", "| a | b |\n|---|---|\n| x | velumo |\n"},
        {"| a | b |\n|---|---|\n| x‸ | y |\n", " ", "| a | b |\n|---|---|\n| x | y |\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

// Lists and paragraphs as every Markdown reader reads them: what the writer did not touch stays as written,
// and what the writer typed is written as another reader reads it.
TEST(WriterTyping, ListsAndParagraphsKeepTheirFormAndTheWritersText)
{
    const TypingCase cases[] = {
        // Sub-items indented with a tab are one level deeper; an edit elsewhere keeps the tabs.
        {"Shopping:\n\n- fruit\n\t- apples\n\t- pears\n- bread‸\n", "s",
         "Shopping:\n\n- fruit\n\t- apples\n\t- pears\n- breads\n"},
        // Lists side by side that differ in marker or looseness stay apart, numbered from their own start.
        {"- a\n- b\n    - deep‸\n\n+ c\n+ d\n\n* e\n\n* f\n\n1. x\n1. y\n\n3) three\n4) four\n", "Q",
         "- a\n- b\n    - deepQ\n\n+ c\n+ d\n\n* e\n\n* f\n\n1. x\n1. y\n\n3) three\n4) four\n"},
        // A list the writer makes beside another does not join it.
        {"- a\n- b\n\n‸para\n", "- ", "- a\n- b\n\n* para\n"},
        {"- a\n- b‸\n", "{Enter}{Enter}- c", "- a\n- b\n\n* c\n"},
        // Text typed on the blank line between an item's paragraphs is a paragraph of its own.
        {"- item one‸\n\n  its second paragraph\n- item two\n", "{Right}velumo",
         "- item one\n\n  velumo\n\n  its second paragraph\n- item two\n"},
        // No character reference the writer did not type: a blank left at the end of a split line goes, and
        // a soft line break before inline HTML stays a line break.
        {"x ‸**bold** y\n", "{Enter}", "x\n\n**bold** y\n"},
        {"- alpha ‸beta\n", "{Enter}", "- alpha\n- beta\n"},
        {"alpha ‸beta\n", "{S-Enter}", "alpha\nbeta\n"},
        {"alpha‸ beta\n", "{S-Enter}", "alpha\nbeta\n"},
        {"Use the shortcut‸\n<kbd>ctrl</kbd>-<kbd>C</kbd> to copy.\n", " velumo",
         "Use the shortcut velumo\n<kbd>ctrl</kbd>-<kbd>C</kbd> to copy.\n"},
        {"Intro‸\n<a id=\"one\"></a>\n<a id=\"two\"></a>\n", " velumo", "Intro velumo\n<a id=\"one\"></a>\n<a id=\"two\"></a>\n"},
        // Tab on a numbered item nests it as a list of its own, numbered from 1; the outer list counts on.
        {"1. a\n2. ‸b\n3. c\n", "{Tab}", "1. a\n   1. b\n2. c\n"},
        // A new item takes its siblings' marker and indentation.
        {"* alpha\n    * beta\n    * gamma‸\n* delta\n", "{Enter}new", "* alpha\n    * beta\n    * gamma\n    * new\n* delta\n"},
        // An item that begins with a nested list: only the edited line changes.
        {"* alpha item‸\n    * * beta nested\n* gamma\n* delta\n", " velumo",
         "* alpha item velumo\n    * * beta nested\n* gamma\n* delta\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

// The editor shows the lists the page has: each numbered from its own start.
TEST(WriterTyping, ListsSideBySideAreNumberedApart)
{
    ShownEditor e(QStringLiteral("1. x\n1. y\n\n3) three\n4) four\n\n- b\n\n1. again\n"));
    QStringList shown;
    for (const kit::richtext::NodePtr& node : e.state.document().blocks()) {
        if (node->type() == QLatin1String("numbered_list"))
            shown.append(QString::number(kit::richtext::numberedItemNumber(*node, node->index())) + QLatin1Char(' ')
                         + node->delta().plainText());
    }
    EXPECT_EQ(shown, (QStringList{"1 x", "2 y", "3 three", "4 four", "1 again"}));
}

namespace {

// The clipboard holds `text` (and `html`, when given) before the keys are played.
struct PasteCase {
    const char* page;
    const char* text;
    const char* html;
    const char* keys;
    const char* saved;
};

void expectPasted(const PasteCase& c)
{
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(c.text));
    if (c.html)
        data->setHtml(QString::fromUtf8(c.html));
    QApplication::clipboard()->setMimeData(data);
    expectSaved({c.page, c.keys, c.saved});
}

} // namespace

TEST(WriterTyping, PlainLinesPastedInAListItemBecomeItemsOfItsList)
{
    const PasteCase cases[] = {
        {"- ‸\n", "one\ntwo\nthree", nullptr, "{C-v}", "- one\n- two\n- three\n"},
        {"- a\n- b‸\n", "one\n\ntwo", nullptr, "{C-v}x", "- a\n- bone\n- twox\n"},
        {"- [x] a‸\n", "one\ntwo", nullptr, "{C-v}", "- [x] aone\n- [ ] two\n"},
        {"1. ‸\n", "one\ntwo", nullptr, "{C-v}", "1. one\n2. two\n"},
        {"- a\n  - ‸\n", "one\ntwo", nullptr, "{C-v}", "- a\n  - one\n  - two\n"},
        // Elsewhere they stay paragraphs.
        {"‸\n", "one\ntwo", nullptr, "{C-v}", "one\n\ntwo\n"},
        {"> q‸\n", "one\ntwo", nullptr, "{C-v}", "> qone\n\ntwo\n"},
    };
    for (const PasteCase& c : cases)
        expectPasted(c);
}

TEST(WriterTyping, EmptyParagraphsAtThePageStartAreNotWritten)
{
    const PasteCase cases[] = {
        {"# Title\n\nSome text.‸\n", "", nullptr, "{C-a}{C-x}{C-v}", "# Title\n\nSome text.\n"},
        // The text cut, what is left after it (an image) comes first, with the text pasted below it.
        {"Intro‸\n\n![](x.png)\n", "", nullptr, "{C-a}{C-x}{Down}{C-v}", "![](x.png)\n\nIntro\n"},
        {"‸first\n", "", nullptr, "{Enter}{Enter}", "first\n"},
        // The block that comes first leaves the blank lines before it behind.
        {"‸first\n\nsecond\n", "", nullptr, "{Del}{Del}{Del}{Del}{Del}{Del}", "second\n"},
        // Between blocks an empty paragraph stays as it was.
        {"first‸\n\nlast\n", "", nullptr, "{Enter}", "first\n\n\n\nlast\n"},
    };
    for (const PasteCase& c : cases)
        expectPasted(c);
}

TEST(WriterTyping, BracketsAtTheStartOfAToDoCheckIt)
{
    const TypingCase cases[] = {
        {"- [ ] buy milk‸\n", "{Enter}[x] done one", "- [ ] buy milk\n- [x] done one\n"},
        {"- [ ] buy milk‸\n", "{Enter}[X] done", "- [ ] buy milk\n- [x] done\n"},
        {"- [x] done‸\n", "{Enter}[ ] open", "- [x] done\n- [ ] open\n"},
        {"- [ ] ‸milk\n", "[x] ", "- [x] milk\n"},
        // Inside the text brackets are text.
        {"- [ ] milk ‸\n", "[x] b", "- [ ] milk \\[x\\] b\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, PastedBlocksReplaceAnEmptyToDoAndKeepTheirImages)
{
    const char* html = "<h2>Trip</h2><p>See <a href=\"https://e.com\">the site</a> and <b>pack</b>.</p>"
                       "<p><img src=\"https://e.com/p.png\"></p><p>Map: <img src=\"file:///no/such/map.png\"></p>";
    const std::string blocks = "## Trip\n\nSee [the site](https://e.com) and **pack**.\n\n![](https://e.com/p.png)\n\n"
                               "Map:\n\n[map.png](file:///no/such/map.png)\n";
    const std::string afterA = "a\n\n" + blocks;
    const PasteCase cases[] = {
        {"- [ ] ‸\n", "Trip", html, "{C-v}", blocks.c_str()},
        {"- ‸\n", "Trip", html, "{C-v}", blocks.c_str()},
        {"a\n\n- [ ] ‸\n", "Trip", html, "{C-v}", afterA.c_str()},
        // A run of text joins the item.
        {"- [ ] ‸\n", "milk", "<p>fresh <b>milk</b></p>", "{C-v}", "- [ ] fresh **milk**\n"},
    };
    for (const PasteCase& c : cases)
        expectPasted(c);
}

TEST(WriterTyping, BackspaceOrDeleteNextToAnImageSelectsItFirst)
{
    const char* page = "Para one.\n\n![](https://example.com/x.png)\n\nPara two text here.\n";
    const TypingCase cases[] = {
        {"Para one.\n\n![](https://example.com/x.png)\n\n‸Para two text here.\n", "{BS}", page},
        {"Para one.\n\n![](https://example.com/x.png)\n\n‸Para two text here.\n", "{BS}{BS}",
         "Para one.\n\nPara two text here.\n"},
        {"Para one.‸\n\n![](https://example.com/x.png)\n\nPara two text here.\n", "{Del}", page},
        {"Para one.‸\n\n![](https://example.com/x.png)\n\nPara two text here.\n", "{Del}{Del}x",
         "Para one.x\n\nPara two text here.\n"},
        // An arrow leaves the image as it was.
        {"Para one.\n\n![](https://example.com/x.png)\n\n‸Para two text here.\n", "{BS}{Right}x",
         "Para one.\n\n![](https://example.com/x.png)\n\nxPara two text here.\n"},
        {"Para one.‸\n\n![](https://example.com/x.png)\n\nPara two text here.\n", "{Del}{Left}y",
         "Para one.y\n\n![](https://example.com/x.png)\n\nPara two text here.\n"},
        {"above‸\n\n---\n\nbelow\n", "{Del}", "above\n\n---\n\nbelow\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, BackspaceAfterABlockShownAsSourceKeepsTheParagraph)
{
    const char* commented = "<!-- note -->\n\nAfter the **comment** with [a link](x.md).\n";
    const char* defined = "[license]: https://img.example.org/?label=License\n\nContributions are **most** welcome!\n";
    const TypingCase cases[] = {
        {"<!-- note -->\n\n‸After the **comment** with [a link](x.md).\n", "{BS}", commented},
        {"[license]: https://img.example.org/?label=License\n\n‸Contributions are **most** welcome!\n", "{BS}",
         defined},
        // The caret goes to the end of the block: typing goes on there.
        {"```\ncode\n```\n\n‸After [a link](x.md).\n", "{BS}x", "```\ncodex\n```\n\nAfter [a link](x.md).\n"},
        // An empty paragraph goes.
        {"```\ncode\n```\n\n‸next\n", "{Enter}{Up}{BS}x", "```\ncodex\n```\n\nnext\n"},
        // Delete at the end of such a block goes over to the paragraph.
        {"```\ncode‸\n```\n\nnext [a link](x.md)\n", "{Del}x", "```\ncode\n```\n\nxnext [a link](x.md)\n"},
        // A paragraph after a paragraph still joins it.
        {"one *a*\n\n‸two [b](x.md)\n", "{BS}", "one *a*two [b](x.md)\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}

TEST(WriterTyping, ACommentCopiedAcrossABlankLineIsPastedAsIs)
{
    const PasteCase cases[] = {
        {"‸Intro text\n\n<!-- c\n\nmore -->\n\nAfter *it*.‸\n\nEnd\n", "", nullptr, "{C-c}{C-End}{Enter}{C-v}",
         "Intro text\n\n<!-- c\n\nmore -->\n\nAfter *it*.\n\nEnd\n\nIntro text\n\n<!-- c\n\nmore -->\n\nAfter *it*.\n"},
    };
    for (const PasteCase& c : cases)
        expectPasted(c);
}

TEST(WriterTyping, AMarkNeverGoesInsideSourceText)
{
    const TypingCase cases[] = {
        {"[![build](‸https‸://ci.example.org/lumen.svg)](https://ci.example.org/lumen)\n", "{C-b}",
         "[**![build](https://ci.example.org/lumen.svg)**](https://ci.example.org/lumen)\n"},
        {"Inline <b>htm‸l</b>\n", "{S-Right}{S-Right}{S-Right}{C-i}", "Inline <b>htm*l</b>*\n"},
        {"‸Inline‸ <b>html</b>\n", "{C-b}", "**Inline** <b>html</b>\n"},
    };
    for (const TypingCase& c : cases)
        expectSaved(c);
}
