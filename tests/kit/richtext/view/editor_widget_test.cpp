/*
 * Tests the editor as a user meets it: keys, mouse, input method and clipboard go in through Qt
 * events, and the document, the selection, the menus and the painted pixels are checked
 * afterwards. Each test builds its own blocks and a shown editor around them. Caret paths and
 * block counts change with the edits, so the steps within a test build on one another and cannot
 * be reordered. The geometry tests rely on a left padding of 24, table columns of 120 and inner
 * paddings of 6, and their click points are sums of those numbers. The clipboard is the
 * application's own, shared by the tests that copy and paste.
 */
#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/clipboard.h"
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/link_menu.h"
#include "kit/richtext/view/slash_menu.h"
#include "kit/richtext/view/text_navigation.h"
#include "shown_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

// The delta is set last, so a "delta" among the passed attributes would be replaced by the text.
NodePtr block(const QString& type, const QString& text, Attributes attributes = {}, NodeList children = {})
{
    attributes.set(QStringLiteral("delta"), Delta(text).toValue());
    return Node::create(type, attributes, std::move(children));
}

NodePtr paragraph(const QString& text)
{
    return block(QStringLiteral("paragraph"), text);
}

// An editor over a document, shown offscreen at 600 × 400 with the keyboard focus.
struct Editor : test::ShownEditor {
    using ShownEditor::ShownEditor;

    void caret(const Path& path, int offset) { state.setSelection(Selection::collapsed({path, offset})); }
    // The path must name an existing block, as the result is dereferenced unchecked; that is why
    // several tests assert the block count before reading texts.
    QString text(const Path& path) const { return state.document().nodeAt(path)->delta().plainText(); }
    const Node& node(const Path& path) const { return *state.document().nodeAt(path); }
    int blocks() const { return int(state.document().blocks().size()); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&widget, Qt::Key(key), modifiers); }
    void type(const QString& text) { QTest::keyClicks(&widget, text); }
    // Needs a selection to be present. For a range this is the end that moves, not the later one
    // in the document.
    Position caretPosition() const { return state.selection()->end; }
};

// Paragraphs in the given order, so text i is found at path {i}.
NodeList list(std::initializer_list<QString> texts)
{
    NodeList nodes;
    for (const QString& text : texts)
        nodes.push_back(paragraph(text));
    return nodes;
}

// Writes a 100 × 50 picture filled with `color` as "p.png" in `dir`; answers its path.
QString writePicture(const QTemporaryDir& dir, Qt::GlobalColor color)
{
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(color);
    const QString path = dir.filePath("p.png");
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one.
    EXPECT_TRUE(picture.save(path));
    return path;
}

} // namespace

// A key press may carry a character outside the Basic Multilingual Plane (an emoji from a keyboard layout):
// both of its UTF-16 units go in.
TEST(RichTextEditorWidget, AKeyPressCarryingAnEmojiTypesIt)
{
    Editor e(list({"ab"}));
    e.caret({0}, 1);
    // The unknown key code says nothing about the character, so the event's text is the only
    // source for what is typed.
    QTest::sendKeyEvent(QTest::Click, &e.widget, Qt::Key_unknown, QStringLiteral("\U0001F600"), Qt::NoModifier);
    EXPECT_EQ(e.text({0}), QStringLiteral("a\U0001F600b"));
}

// Alt with a letter is a menu's mnemonic, not typing: the editor lets the shortcut through and types nothing.
TEST(RichTextEditorWidget, AltWithALetterIsLeftToTheMenus)
{
    Editor e(list({"ab"}));
    e.caret({0}, 1);
    // Qt sends this event first to ask whether the widget wants the key for itself; leaving it
    // unaccepted lets the menu shortcut go ahead.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    QApplication::sendEvent(&e.widget, &override);
    EXPECT_FALSE(override.isAccepted());
    QTest::sendKeyEvent(QTest::Click, &e.widget, Qt::Key_F, QStringLiteral("f"), Qt::AltModifier);
    // The counter-check: the same caret does take a plain letter, so the missing "f" is due to Alt
    // and not to a lost focus.
    QTest::sendKeyEvent(QTest::Click, &e.widget, Qt::Key_G, QStringLiteral("g"), Qt::NoModifier);
    EXPECT_EQ(e.text({0}), QStringLiteral("agb"));
}

TEST(RichTextEditorWidget, TypingIsOneUndoStepAndRedoes)
{
    Editor e(list({""}));
    e.caret({0}, 0);
    e.type("hello");
    EXPECT_EQ(e.text({0}), "hello");
    EXPECT_EQ(e.caretPosition(), (Position{{0}, 5}));
    // One undo takes back all five key presses and returns the caret to where typing began.
    e.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.text({0}), "");
    EXPECT_EQ(e.caretPosition(), (Position{{0}, 0}));
    e.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e.text({0}), "hello");
}

TEST(RichTextEditorWidget, PendingMarkAppliesToTheNextTypedText)
{
    Editor e(list({"ab"}));
    e.caret({0}, 2);
    // With a collapsed caret there is no text to mark, so the toggle is remembered for what is
    // typed next.
    e.key(Qt::Key_B, Qt::ControlModifier);
    e.type("cd");
    const Delta delta = e.node({0}).delta();
    // The plain "ab" and the bold "cd" stay separate runs.
    ASSERT_EQ(delta.inserts().size(), 2u);
    EXPECT_EQ(delta.inserts()[1].text, "cd");
    EXPECT_TRUE(delta.inserts()[1].attributes.value("bold").isTrue());
    // A range toggles the mark on all of it, and off again when all of it has it.
    e.state.setSelection(Selection::single({0}, 0, 4));
    // Only half of the range is bold, so the toggle adds the mark instead of removing it, and the
    // text becomes a single bold run.
    e.key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(e.node({0}).delta().inserts().size(), 1u);
    e.key(Qt::Key_B, Qt::ControlModifier);
    // The second toggle finds the mark on the whole range and clears it, also from "cd", which had
    // it first.
    EXPECT_FALSE(e.node({0}).delta().attributesAt(3).contains("bold"));
}

TEST(RichTextEditorWidget, EnterSplitsAndBackspaceOrDeleteMerges)
{
    Editor e(list({"abcd"}));
    e.caret({0}, 2);
    e.key(Qt::Key_Return);
    ASSERT_EQ(e.blocks(), 2);
    EXPECT_EQ(e.text({0}), "ab");
    EXPECT_EQ(e.text({1}), "cd");
    EXPECT_EQ(e.caretPosition(), (Position{{1}, 0}));
    e.key(Qt::Key_Backspace);
    ASSERT_EQ(e.blocks(), 1);
    EXPECT_EQ(e.text({0}), "abcd");
    EXPECT_EQ(e.caretPosition(), (Position{{0}, 2}));

    // The caret still stands at 2 from the merge, so Enter makes the same split again.
    e.key(Qt::Key_Return);
    e.caret({0}, 2);
    // Delete at the end of a block pulls the next one up, the mirror image of Backspace at the
    // start.
    e.key(Qt::Key_Delete);
    ASSERT_EQ(e.blocks(), 1);
    EXPECT_EQ(e.text({0}), "abcd");
    // A heading split at its end continues with a paragraph.
    NodeList blocks;
    blocks.push_back(block("heading", "Title", {{"level", 2}}));
    Editor h(std::move(blocks));
    h.caret({0}, 5);
    h.key(Qt::Key_Return);
    EXPECT_EQ(h.node({1}).type(), "paragraph");
    // Backspace at the start of a heading turns it into a paragraph first.
    h.caret({0}, 0);
    h.key(Qt::Key_Backspace);
    EXPECT_EQ(h.node({0}).type(), "paragraph");
    // The level has no meaning for a paragraph, so it must not stay behind when the type changes.
    EXPECT_FALSE(h.node({0}).attributes().contains("level"));
}

TEST(RichTextEditorWidget, ListsContinueNestAndLeave)
{
    NodeList blocks;
    blocks.push_back(block("bulleted_list", "one"));
    Editor e(std::move(blocks));
    e.caret({0}, 3);
    e.key(Qt::Key_Return);
    ASSERT_EQ(e.blocks(), 2);
    EXPECT_EQ(e.node({1}).type(), "bulleted_list");
    e.type("two");
    // Tab makes the item a child of the one before it, so the top level is down to one block and
    // "two" sits at {0, 0}.
    e.key(Qt::Key_Tab);
    ASSERT_EQ(e.blocks(), 1);
    EXPECT_EQ(e.text({0, 0}), "two");
    EXPECT_EQ(e.caretPosition(), (Position{{0, 0}, 3}));
    // An empty nested item moves out one level, an empty top-level item leaves the list.
    e.key(Qt::Key_Return);
    // Enter at the end of "two" opens an empty sibling below it, still nested.
    EXPECT_EQ(e.caretPosition().path, (Path{0, 1}));
    e.key(Qt::Key_Return);
    // On that empty item Enter adds nothing but moves it out, from {0, 1} to {1}, and it remains a
    // list item.
    EXPECT_EQ(e.caretPosition().path, (Path{1}));
    EXPECT_EQ(e.node({1}).type(), "bulleted_list");
    // Now empty and already at the top level, the item can only leave the list and becomes a
    // paragraph.
    e.key(Qt::Key_Return);
    EXPECT_EQ(e.node({1}).type(), "paragraph");
    // Shift+Tab moves a nested item out again.
    e.caret({0, 0}, 1);
    e.key(Qt::Key_Backtab, Qt::ShiftModifier);
    // "two" comes out right after its former parent and pushes the empty paragraph down to {2};
    // the caret keeps its offset in the text.
    EXPECT_EQ(e.text({1}), "two");
    EXPECT_EQ(e.caretPosition(), (Position{{1}, 1}));
}

TEST(RichTextEditorWidget, TodoCheckboxFlipsOnClickOnlyWhenEditable)
{
    NodeList blocks;
    blocks.push_back(block("todo_list", "task", {{"checked", false}}));
    Editor e(std::move(blocks));
    const QList<QRectF> rects = e.widget.rangeRects(Selection::collapsed({{0}, 0}));
    ASSERT_FALSE(rects.isEmpty());
    // The checkbox lies left of the text, so the click point is 14 pixels before the caret
    // rectangle at offset 0, at half the line's height.
    const QPoint box(int(rects.first().left()) - 14, int(rects.first().center().y()));
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(e.node({0}).attribute("checked").isTrue());
    e.widget.setEditable(false);
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, box);
    // Still checked: a flip in the read-only editor would have set it back to false.
    EXPECT_TRUE(e.node({0}).attribute("checked").isTrue());
}

TEST(RichTextEditorWidget, ShiftEnterIsASoftBreakInTheSameBlock)
{
    Editor e(list({"ab"}));
    e.caret({0}, 1);
    e.key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(e.blocks(), 1);
    EXPECT_EQ(e.text({0}), "a\nb");
    // The line feed takes one offset of its own, so the caret goes from 1 to 2.
    EXPECT_EQ(e.caretPosition(), (Position{{0}, 2}));
    // The break is shown as a line of its own.
    const QList<QRectF> rects = e.widget.rangeRects(Selection::single({0}, 0, 3));
    // rangeRects gives a rectangle per line touched, so two mean that "b" stands on a second line.
    EXPECT_EQ(rects.size(), 2);
}

TEST(RichTextEditorWidget, InputMethodPreeditIsShownButNeverStored)
{
    Editor e(list({"ab"}));
    e.caret({0}, 1);
    // The count before composing, to show later that the whole composition adds a single step.
    const int undoBefore = int(e.state.undoManager().undoStack().size());
    {
        // A cursor at position 2 in the composed text; the length 1 makes it visible, as 0 would
        // hide it.
        QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::Cursor, 2, 1, QVariant()}};
        QInputMethodEvent event(QStringLiteral("ni"), attributes);
        QApplication::sendEvent(&e.widget, &event);
    }
    EXPECT_EQ(e.text({0}), "ab");
    EXPECT_EQ(e.widget.preeditText(), "ni");
    {
        // A new composing text replaces the former one; it is not added to it.
        QInputMethodEvent event(QStringLiteral("nih"), {});
        QApplication::sendEvent(&e.widget, &event);
    }
    EXPECT_EQ(e.text({0}), "ab");
    {
        QInputMethodEvent event;
        // Only a commit string changes the document. The event carries no composing text, which
        // also ends the composition.
        event.setCommitString(QStringLiteral("你好"));
        QApplication::sendEvent(&e.widget, &event);
    }
    EXPECT_EQ(e.text({0}), "a你好b");
    EXPECT_EQ(e.widget.preeditText(), "");
    EXPECT_EQ(e.caretPosition(), (Position{{0}, 3}));
    EXPECT_EQ(int(e.state.undoManager().undoStack().size()), undoBefore + 1);
    // Called through QWidget, where the method is public. The input method must see the committed
    // text and a caret after "a" and both new characters, at offset 3.
    EXPECT_EQ(static_cast<QWidget&>(e.widget).inputMethodQuery(Qt::ImSurroundingText).toString(), "a你好b");
    EXPECT_EQ(static_cast<QWidget&>(e.widget).inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    e.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.text({0}), "ab");
}

TEST(RichTextEditorWidget, CopyJoinsBlocksWithLineFeedsAndPasteMakesParagraphs)
{
    Editor e(list({"one", "two", "three"}));
    // Takes the end of "one", all of "two" and the start of "three", so the copied text has three
    // lines.
    e.state.setSelection(Selection{{{0}, 1}, {{2}, 2}});
    e.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "ne\ntwo\nth");

    e.caret({2}, 5);
    e.key(Qt::Key_V, Qt::ControlModifier);
    // The three lines add two blocks to the three there are: the first line continues "three", the
    // other two become blocks of their own.
    ASSERT_EQ(e.blocks(), 5);
    EXPECT_EQ(e.text({2}), "threene");
    EXPECT_EQ(e.text({3}), "two");
    EXPECT_EQ(e.text({4}), "th");
    // The caret ends up behind the last pasted line, at the end of "th".
    EXPECT_EQ(e.caretPosition(), (Position{{4}, 2}));

    // Cutting across blocks merges the ends; one undo brings everything back.
    e.state.setSelection(Selection{{{0}, 1}, {{1}, 1}});
    e.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "ne\nt");
    // The "o" left of the first block and the "wo" left of the second are joined in one block.
    EXPECT_EQ(e.text({0}), "owo");
    e.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.text({0}), "one");
    EXPECT_EQ(e.text({1}), "two");

    // Inside a code block pasted lines stay in the block.
    NodeList code;
    code.push_back(block("code", "x"));
    Editor c(std::move(code));
    c.caret({0}, 1);
    // The Windows line ending must arrive as a single line feed, with no carriage return left in
    // the code.
    QApplication::clipboard()->setText("a\r\nb");
    c.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c.blocks(), 1);
    EXPECT_EQ(c.text({0}), "xa\nb");
}

TEST(RichTextEditorWidget, SlashMenuFiltersNavigatesAndRuns)
{
    Editor e(list({"Note "}));
    e.caret({0}, 5);
    e.type("/");
    SlashMenu& menu = e.widget.slashMenu();
    ASSERT_TRUE(menu.isOpen());
    // The slash and the query after it are ordinary document text while the menu is open.
    EXPECT_EQ(e.text({0}), "Note /");
    e.type("head");
    EXPECT_EQ(menu.query(), "head");
    // Three entries match "head"; the first is current, so one Down selects the second, which is
    // the heading of level 2.
    ASSERT_EQ(menu.visibleItems().size(), 3);
    e.key(Qt::Key_Down);
    EXPECT_EQ(menu.currentIndex(), 1);
    e.key(Qt::Key_Return);
    EXPECT_FALSE(menu.isOpen());
    // Running an entry first takes the typed "/head" out again and then changes the block, so the
    // text before it survives.
    EXPECT_EQ(e.text({0}), "Note ");
    EXPECT_EQ(e.node({0}).type(), "heading");
    EXPECT_EQ(e.node({0}).attribute("level"), Value(2));

    // Escape closes the menu and keeps what was typed; typing goes on normally.
    e.type("/qu");
    ASSERT_TRUE(menu.isOpen());
    e.key(Qt::Key_Escape);
    EXPECT_FALSE(menu.isOpen());
    e.type("x");
    EXPECT_EQ(e.text({0}), "Note /qux");
    // A query no item's word or keyword starts with closes the menu, and so does white space.
    for (const char* typed : {" /zzzz", " /ote", " /h 1"}) {
        // The leading space matters: a slash opens the menu here only when it does not follow a
        // letter, so each string opens it first and then closes it by what comes after.
        e.type(typed);
        EXPECT_FALSE(menu.isOpen()) << typed;
    }
    // A "/" in a word opens nothing.
    e.type("a/");
    EXPECT_FALSE(menu.isOpen());
}

TEST(RichTextEditorWidget, TabWalksTableCellsInRowOrder)
{
    // The cells are given by column: "a" over "c" and "b" over "d". Read by row, that makes a, b,
    // c, d.
    std::vector<NodeList> columns(2);
    columns[0].push_back(paragraph("a"));
    columns[0].push_back(paragraph("c"));
    columns[1].push_back(paragraph("b"));
    columns[1].push_back(paragraph("d"));
    NodeList blocks;
    blocks.push_back(paragraph("before"));
    blocks.push_back(tableNode(std::move(columns)));
    Editor e(std::move(blocks));
    e.caret({1, 0, 0}, 0);
    QStringList walked;
    // The text is noted before each Tab, so the fourth Tab is pressed in the last cell, "d".
    for (int i = 0; i < 4; ++i) {
        walked.append(e.text(e.caretPosition().path));
        e.key(Qt::Key_Tab);
    }
    EXPECT_EQ(walked, (QStringList{"a", "b", "c", "d"}));
    e.key(Qt::Key_Backtab, Qt::ShiftModifier);
    // That last Tab found no further cell and left the caret in "d", so one step back arrives at
    // "c".
    EXPECT_EQ(e.text(e.caretPosition().path), "c");
    // Backspace at the start of a cell does not merge across the cell wall.
    e.caret({1, 1, 0}, 0);
    e.key(Qt::Key_Backspace);
    EXPECT_EQ(e.text({1, 1, 0}), "b");
    EXPECT_EQ(e.text({1, 0, 0}), "a");
}

// The header row is drawn as a header (bold), as the reading view and exports draw it.
TEST(RichTextEditorWidget, ATablesHeaderRowIsBold)
{
    std::vector<NodeList> columns(1);
    columns[0].push_back(paragraph("wwww"));
    columns[0].push_back(paragraph("wwww"));
    NodeList blocks;
    blocks.push_back(tableNode(std::move(columns)));
    Editor e(std::move(blocks));
    // Both rows hold the same text, so only a heavier font can make the header's text wider than
    // the body's.
    const qreal header = e.widget.rangeRects(Selection::single({0, 0, 0}, 0, 4)).first().width();
    const qreal body = e.widget.rangeRects(Selection::single({0, 1, 0}, 0, 4)).first().width();
    EXPECT_GT(header, body);
}

TEST(RichTextEditorWidget, ArrowKeysMoveAcrossBlocksAndShiftExtends)
{
    Editor e(list({"ab", "cd"}));
    e.caret({0}, 2);
    e.key(Qt::Key_Right);
    EXPECT_EQ(e.caretPosition(), (Position{{1}, 0}));
    e.key(Qt::Key_Left);
    EXPECT_EQ(e.caretPosition(), (Position{{0}, 2}));
    e.key(Qt::Key_Down);
    EXPECT_EQ(e.caretPosition().path, (Path{1}));
    // Going down keeps the horizontal place: from the end of "ab" the caret lands at the end of
    // "cd".
    EXPECT_EQ(e.caretPosition(), (Position{{1}, 2}));
    e.key(Qt::Key_Up, Qt::ShiftModifier);
    // The start stays fixed as the anchor while the end moves, so a selection made upwards has its
    // start after its end in the document.
    EXPECT_EQ(*e.state.selection(), (Selection{{{1}, 2}, {{0}, 2}}));
    e.key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(*e.state.selection(), (Selection{{{1}, 2}, {{0}, 0}}));
    // Without Shift the selection is dropped and the caret alone goes to the end of the document.
    e.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(e.caretPosition(), (Position{{1}, 2}));
    e.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(*e.state.selection(), (Selection{{{0}, 0}, {{1}, 2}}));
}

TEST(RichTextEditorWidget, MouseClickPlacesTheCaretAndDragSelects)
{
    Editor e(list({"first line", "second line"}));
    // The range of a collapsed selection is the caret's own rectangle, which turns a text position
    // into a place to click.
    const QRectF start = e.widget.rangeRects(Selection::collapsed({{0}, 0})).first();
    const QRectF end = e.widget.rangeRects(Selection::collapsed({{1}, 6})).first();
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, start.center().toPoint() + QPoint(1, 0));
    EXPECT_EQ(e.caretPosition(), (Position{{0}, 0}));
    QTest::mousePress(e.widget.viewport(), Qt::LeftButton, {}, start.center().toPoint() + QPoint(1, 0));
    // Sent by hand so that it reports the left button as held; the release then comes at the same
    // place.
    QMouseEvent move(QEvent::MouseMove, end.center() + QPointF(1, 0), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(e.widget.viewport(), &move);
    QTest::mouseRelease(e.widget.viewport(), Qt::LeftButton, {}, end.center().toPoint() + QPoint(1, 0));
    // Offset 6 is the end of "second", where the drag stopped; the press in the first block
    // remains the start.
    EXPECT_EQ(*e.state.selection(), (Selection{{{0}, 0}, {{1}, 6}}));
    // The services agree: the block and the position under a point.
    const Node* hit = e.widget.blockAt(end.center().toPoint());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->delta().plainText(), "second line");
    EXPECT_EQ(e.widget.positionAt(end.center().toPoint() + QPoint(1, 0)), (Position{{1}, 6}));
}

TEST(RichTextEditorWidget, ReadOnlyEditorIgnoresEditsAndCharacterShortcuts)
{
    Editor e(list({"ab"}));
    e.caret({0}, 1);
    e.widget.setEditable(false);
    // In an editable editor these keys would type an "x" and could open the slash menu.
    e.type("x/");
    e.key(Qt::Key_Return);
    e.key(Qt::Key_Backspace);
    EXPECT_EQ(e.text({0}), "ab");
    EXPECT_FALSE(e.widget.slashMenu().isOpen());
    e.key(Qt::Key_Right);
    // Moving the caret changes no text, so it keeps working when the editor is read-only.
    EXPECT_EQ(e.caretPosition(), (Position{{0}, 2}));
}

TEST(RichTextEditorWidget, LinkClickShowsTheMenuAndRemoveKeepsTheText)
{
    NodeList blocks;
    Delta delta(QStringLiteral("see "));
    delta.append(QStringLiteral("site"), {{QStringLiteral("href"), QStringLiteral("https://example.org")}});
    blocks.push_back(Node::create("paragraph", {{"delta", delta.toValue()}}));
    Editor e(std::move(blocks));
    QStringList opened;
    e.widget.setLinkOpener([&](const QString& url) { opened.append(url); });
    // The link covers 4 to 8, after "see ", so the range 5 to 6 gives a point inside it.
    const QRectF link = e.widget.rangeRects(Selection::single({0}, 5, 6)).first();
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, link.center().toPoint());
    ASSERT_TRUE(e.widget.linkMenu().isOpen());
    // The plain click selects the link's whole text and shows the menu; the address is not opened.
    EXPECT_EQ(*e.state.selection(), Selection::single({0}, 4, 8));
    EXPECT_TRUE(opened.isEmpty());
    // With Ctrl the address goes to the opener set above, so no browser is started by the test.
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, Qt::ControlModifier, link.center().toPoint());
    EXPECT_EQ(opened, QStringList{"https://example.org"});
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, link.center().toPoint());
    e.widget.linkMenu().removeLink();
    EXPECT_EQ(e.text({0}), "see site");
    // Offset 5 lies inside the former link: the text stays and only the href is taken away.
    EXPECT_FALSE(e.node({0}).delta().attributesAt(5).contains("href"));
}

TEST(RichTextEditorWidget, OnlyVisibleBlocksAreLaidOut)
{
    NodeList blocks;
    for (int i = 0; i < 5000; ++i)
        blocks.push_back(paragraph(QStringLiteral("Block %1 with some words in it").arg(i)));
    Editor e(std::move(blocks));
    EXPECT_TRUE(e.widget.isLaidOut(0));
    // The viewport is at most 400 high, so only a few dozen of the 5000 blocks can be in view; the
    // limit leaves room for some laid out beyond the edge.
    EXPECT_LT(e.widget.laidOutCount(), 40);
    EXPECT_FALSE(e.widget.isLaidOut(4000));
    e.widget.scrollToIndex(4000);
    // Blocks are laid out when they come into view, so the block scrolled to is ready only after
    // painting.
    e.widget.viewport()->repaint();
    EXPECT_TRUE(e.widget.isLaidOut(4000));
    const Node* top = e.widget.blockAt(QPoint(100, 5));
    ASSERT_NE(top, nullptr);
    // Five pixels below the top edge already lies block 4000, so scrolling puts the wanted block
    // at the top and not merely somewhere in view.
    EXPECT_EQ(top->delta().plainText(), "Block 4000 with some words in it");
}

TEST(RichTextEditorWidget, FixedLinePitchPutsEveryLineOnTheGrid)
{
    QString words;
    // Thirty words of ten units with their spaces make 300, far more than fits on one line.
    for (int i = 0; i < 30; ++i)
        words += QStringLiteral("wwwwwwwww ");
    Editor e(list({words, "short"}));
    EditorStyle style = e.widget.editorStyle();
    style.fixedLinePitch = 26;
    // No padding at the top or bottom, and below no margins around paragraphs, so that nothing but
    // lines adds to the height.
    style.padding = QMarginsF(24, 0, 24, 0);
    e.widget.setEditorStyle(style);
    e.widget.components().find("paragraph")->setConfiguration(
        BlockConfiguration{{}, [](const Node&) { return QMarginsF(); }, {}, {}});
    // The component was changed directly, so the editor has to be told before it lays out again.
    e.widget.componentsChanged();
    const QList<QRectF> rects = e.widget.rangeRects(Selection::single({0}, 0, 300));
    ASSERT_GT(rects.size(), 2);
    const qreal top = rects.first().top();
    // Line i must start at exactly 26 · i below the first one: 26, 52, 78 and so on.
    for (int i = 1; i < rects.size(); ++i)
        EXPECT_DOUBLE_EQ(rects[i].top() - top, 26.0 * i);
    const QRectF second = e.widget.rangeRects(Selection::single({1}, 0, 5)).first();
    // The next block follows straight after the last line, so with n lines it starts at 26 · n.
    EXPECT_DOUBLE_EQ(second.top() - top, 26.0 * rects.size());
}

TEST(RichTextEditorWidget, LinkMenuEditsTheAddressAndEscapeLeavesIt)
{
    NodeList blocks;
    Delta delta(QStringLiteral("go "));
    delta.append(QStringLiteral("there"), {{QStringLiteral("href"), QStringLiteral("https://a.example")}});
    blocks.push_back(Node::create("paragraph", {{"delta", delta.toValue()}}));
    Editor e(std::move(blocks));
    LinkMenu& menu = e.widget.linkMenu();
    // "there" begins at offset 3, after "go ", and is 5 units long. Opening the menu directly
    // makes a click unnecessary.
    menu.open({0}, 3, 5, "https://a.example");
    menu.editLink();
    auto* field = menu.findChild<QLineEdit*>("linkMenu:field");
    ASSERT_NE(field, nullptr);
    // Escape in the field closes the menu as a whole and does not go back to its first view.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(menu.isOpen());
    // Opened again for the same link; the field found before is used again below, so it must live
    // on while the menu is closed.
    menu.open({0}, 3, 5, "https://a.example");
    menu.editLink();
    field->setText("https://b.example");
    // Return writes the field's text into the link's href, and the shown text stays "go there".
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(e.node({0}).delta().attributesAt(4).value("href"), Value("https://b.example"));
    EXPECT_EQ(e.text({0}), "go there");
}

namespace {

// The first viewport row at x whose block is node (a scan; -1 when none).
int firstRowOf(EditorWidget& widget, int x, const Node& node)
{
    // Compares node addresses, so two blocks with equal content are still told apart. Callers
    // check for -1 before they click.
    for (int y = 0; y < widget.viewport()->height(); ++y) {
        if (widget.blockAt(QPoint(x, y)) == &node)
            return y;
    }
    return -1;
}

} // namespace

TEST(RichTextEditorWidget, TableColumnsAlignTheirText)
{
    std::vector<NodeList> columns;
    for (const char* text : {"L", "C", "R", "-"})
        columns.push_back(list({QString::fromLatin1(text)}));
    NodeList blocks;
    blocks.push_back(tableNode(std::move(columns), {{"aligns", ValueList{"left", "center", "right", ""}},
                                                    {"colDefaultWidth", 120.0}}));
    Editor e(std::move(blocks));
    const Node& table = e.node({0});
    // Columns start at the editor's left padding (24), 120 wide, text inset by the cell padding (6).
    struct Case {
        int column;
        Qt::Alignment alignment;
    };
    for (const Case& c : {Case{0, Qt::AlignLeft}, Case{1, Qt::AlignHCenter}, Case{2, Qt::AlignRight},
                          Case{3, Qt::AlignLeft}}) {
        // Turns a column and row into the index of the table's child, so the test needs no
        // knowledge of how the cells are stored.
        const int cell = tableCellIndex(table, c.column, 0);
        const QRectF text = e.widget.rangeRects(Selection::single({0, cell, 0}, 0, 1)).first();
        // For column 1 this gives 24 + 120 + 6 = 150.
        const qreal left = 24 + 120 * c.column + 6;
        // Both cell paddings come off the width: for column 1 that is 150 + 120 - 12 = 258, with
        // the centre at 204.
        const qreal right = left + 120 - 12;
        if (c.alignment == Qt::AlignLeft)
            EXPECT_NEAR(text.left(), left, 1) << c.column;
        else if (c.alignment == Qt::AlignHCenter)
            EXPECT_NEAR(text.center().x(), (left + right) / 2, 1) << c.column;
        else
            EXPECT_NEAR(text.right(), right, 1) << c.column;
    }
}

// A table of one row per text list, one column per list.
static NodePtr twoColumnTable(std::initializer_list<QString> left, std::initializer_list<QString> right)
{
    std::vector<NodeList> columns;
    columns.push_back(list(left));
    columns.push_back(list(right));
    return tableNode(std::move(columns), {{"colDefaultWidth", 120.0}});
}

// Dragging a column's right edge sets the width of the column's cells, between the minimum and the room
// the other columns leave; a read-only page keeps its widths.
TEST(RichTextEditorWidget, TableColumnEdgesDragTheirWidth)
{
    struct Case {
        const char* name;
        int column;
        int dx;
        bool editable;
        // The width expected to be stored for the column; an empty optional means that no width
        // may be stored at all.
        std::optional<qreal> width0;
        std::optional<qreal> width1;
    };
    // The two columns are 120 wide from x = 24 (the left padding); a width of 0 here stands for all the
    // room the first column leaves on the page (the viewport less the paddings of 24).
    for (const Case& c : {Case{"wider", 0, 60, true, 180.0, std::nullopt},
                          Case{"narrower than the minimum", 0, -200, true, 40.0, std::nullopt},
                          Case{"last edge past the page", 1, 2000, true, std::nullopt, 0.0},
                          Case{"read-only", 0, 60, false, std::nullopt, std::nullopt}}) {
        NodeList blocks;
        blocks.push_back(twoColumnTable({"a", "b"}, {"c", "d"}));
        Editor e(std::move(blocks));
        // Both page paddings make 48, and the first column takes 120. A viewport 600 wide would
        // leave 432 for the second column.
        const qreal room = e.widget.viewport()->width() - 48 - 120;
        e.state.setEditable(c.editable);
        // The first column's right edge is at 24 + 120 = 144 and the second's at 264; y = 20 lies
        // within the first row.
        const QPoint edge(24 + 120 * (c.column + 1), 20);
        QTest::mouseMove(e.widget.viewport(), edge);
        // The cursor over an edge shows whether it can be dragged, so the read-only page keeps the
        // text cursor.
        EXPECT_EQ(e.widget.viewport()->cursor().shape(), c.editable ? Qt::SplitHCursor : Qt::IBeamCursor) << c.name;
        QTest::mousePress(e.widget.viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(e.widget.viewport(), edge + QPoint(c.dx, 0));
        QTest::mouseRelease(e.widget.viewport(), Qt::LeftButton, {}, edge + QPoint(c.dx, 0));
        const Node& table = e.node({0});
        // The width is kept on the cells, so both rows of a column must have received the same
        // value.
        for (int row = 0; row < 2; ++row) {
            for (const auto& [column, width] : {std::pair{0, c.width0}, std::pair{1, c.width1}}) {
                const Value stored = table.child(tableCellIndex(table, column, row))->attribute("width");
                // Dragging by 60 stores 120 + 60 = 180. Dragging by -200 would give -80 and is
                // held at the minimum of 40. An untouched column must read as a null value.
                EXPECT_EQ(stored, width ? Value(*width == 0 ? room : *width) : Value())
                    << c.name << " " << column << "," << row;
            }
        }
    }
}

// After a drag the cells are laid out anew: text re-wraps at the new width and clicks find the moved cells.
TEST(RichTextEditorWidget, TableCellsLayOutAgainAfterAColumnDrag)
{
    NodeList blocks;
    blocks.push_back(twoColumnTable({"alpha beta gamma delta epsilon"}, {"right"}));
    Editor e(std::move(blocks));
    const Node& table = e.node({0});
    const int left = tableCellIndex(table, 0, 0);
    const int right = tableCellIndex(table, 1, 0);
    // Asks the editor anew on each call, so the count follows the layout of the moment.
    const auto lines = [&] { return e.widget.rangeRects(Selection::single({0, left, 0}, 0, 29)).size(); };
    ASSERT_GT(lines(), 1);

    const QPoint edge(24 + 120, 20);
    QTest::mousePress(e.widget.viewport(), Qt::LeftButton, {}, edge);
    // 120 + 220 = 340, wide enough for the whole text on one line.
    QTest::mouseMove(e.widget.viewport(), edge + QPoint(220, 0));
    QTest::mouseRelease(e.widget.viewport(), Qt::LeftButton, {}, edge + QPoint(220, 0));
    e.widget.viewport()->repaint();
    EXPECT_EQ(lines(), 1);
    // The right column now starts at 24 + 340: a click there places the caret in its text.
    const QRectF text = e.widget.rangeRects(Selection::single({0, right, 0}, 0, 5)).first();
    // Page padding, the widened first column and the cell padding: 370.
    EXPECT_NEAR(text.left(), 24 + 340 + 6, 1);
    QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, text.center().toPoint());
    // Hit testing has to use the new widths too; with the old ones this point would be far outside
    // the right column.
    EXPECT_EQ(e.caretPosition().path, (Path{0, right, 0}));
}

// Dividers and images are selected as a whole by a click, removed by Backspace or Delete and copied and
// pasted as blocks.
TEST(RichTextEditorWidget, DividersAndImagesAreSelectedCopiedAndRemovedWhole)
{
    QTemporaryDir dir;
    const QString picture = writePicture(dir, Qt::red);
    struct Case {
        const char* type;
        Attributes attributes;
        // The two cases use different keys, which covers both ways of removing a block.
        int removeKey;
    };
    for (const Case& c : {Case{"divider", {}, Qt::Key_Backspace},
                          Case{"image", {{"url", picture}, {"align", "left"}}, Qt::Key_Delete}}) {
        NodeList blocks = list({"above"});
        blocks.push_back(Node::create(c.type, c.attributes));
        blocks.push_back(paragraph("below"));
        Editor e(std::move(blocks));
        // x = 60 is inside the page, and the scan finds where the block starts without knowing the
        // height of the text above.
        const int top = firstRowOf(e.widget, 60, e.node({1}));
        ASSERT_GE(top, 0) << c.type;
        // Twelve rows down is below the image's padding of 6 and well within its height of 50.
        QTest::mouseClick(e.widget.viewport(), Qt::LeftButton, {}, QPoint(60, top + 12));
        EXPECT_EQ(*e.state.selection(), blockSelection({1})) << c.type;

        e.key(Qt::Key_C, Qt::ControlModifier);
        // The block goes to the clipboard in the editor's own format, as plain text could not
        // bring back its type and attributes.
        EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kNodesMimeType)) << c.type;
        e.key(c.removeKey);
        ASSERT_EQ(e.blocks(), 2) << c.type;
        // With the block gone the caret goes to the end of "above", after its five letters.
        EXPECT_EQ(e.caretPosition(), (Position{{0}, 5})) << c.type;

        e.key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(e.blocks(), 3) << c.type;
        EXPECT_EQ(e.node({1}).type(), c.type);
        EXPECT_EQ(e.node({1}).attributes(), c.attributes) << c.type;
        // The pasted block goes in after the paragraph that holds the caret and is selected as a
        // whole, just as if it had been clicked.
        EXPECT_EQ(*e.state.selection(), blockSelection({1})) << c.type;
        // From a block selected as a whole, Right goes on to the start of the next text.
        e.key(Qt::Key_Right);
        EXPECT_EQ(e.caretPosition(), (Position{{2}, 0})) << c.type;
    }
}

TEST(RichTextEditorWidget, ImageResizeHandleWorksOnlyOnTheSelectedImage)
{
    QTemporaryDir dir;
    const QString picture = writePicture(dir, Qt::blue);
    NodeList blocks = list({"above"});
    blocks.push_back(Node::create("image", {{"url", picture}, {"align", "left"}}));
    Editor e(std::move(blocks));
    const int top = firstRowOf(e.widget, 60, e.node({1}));
    ASSERT_GE(top, 0);
    // The picture's bottom-right corner: left padding 24 + 100, block top + image padding 6 + 50.
    const QPoint corner(24 + 100 - 4, top + 6 + 50 - 4);
    // The same drag is made twice at the same place, so the selection is the only thing that
    // differs between the two.
    auto drag = [&] {
        QTest::mousePress(e.widget.viewport(), Qt::LeftButton, {}, corner);
        QTest::mouseMove(e.widget.viewport(), corner + QPoint(-40, 0));
        QTest::mouseRelease(e.widget.viewport(), Qt::LeftButton, {}, corner + QPoint(-40, 0));
    };
    drag();
    EXPECT_FALSE(e.node({1}).attributes().contains("width"));
    // The first press selected the image instead of taking the handle, which prepares the second
    // drag.
    EXPECT_EQ(*e.state.selection(), blockSelection({1}));
    drag();
    // Forty to the left from a width of 100 makes 60.
    EXPECT_EQ(e.node({1}).attribute("width"), Value(60.0));
}

// While a resize is dragged, the new size shows in the caret colour (an outline of the image, a line at
// the column's new edge) before the release sets it.
TEST(RichTextEditorWidget, ResizeDragsShowTheNewSizeBeforeTheRelease)
{
    QTemporaryDir dir;
    const QString picture = writePicture(dir, Qt::blue);
    struct Case {
        const char* name;
        bool image;
    };
    for (const Case& c : {Case{"image", true}, Case{"table", false}}) {
        NodeList blocks;
        if (c.image)
            blocks.push_back(Node::create("image", {{"url", picture}, {"align", "left"}}));
        else
            blocks.push_back(twoColumnTable({"a"}, {"b"}));
        Editor e(std::move(blocks));
        EditorStyle style = e.widget.editorStyle();
        // A colour that appears neither in the blue picture nor in the rest of the page, so that
        // its pixels can be found in the screenshot.
        style.cursorColor = QColor(0xff, 0x00, 0xff);
        e.widget.setEditorStyle(style);
        // The image block's first row; the table's rows start below its top padding of 6.
        const int top = c.image ? firstRowOf(e.widget, 40, e.node({0})) : 6;
        ASSERT_GE(top, 0) << c.name;
        if (c.image)
            e.state.setSelection(blockSelection({0}));
        // The image's bottom-right corner (24 + 100, top + 6 + 50), or the first column's right edge.
        const QPoint from = c.image ? QPoint(24 + 100 - 4, top + 6 + 50 - 4) : QPoint(24 + 120, top + 12);
        // Eighty to the right: the image grows from 100 to 180, the column from 120 to 200.
        const QPoint to = from + QPoint(80, 0);
        QTest::mousePress(e.widget.viewport(), Qt::LeftButton, {}, from);
        // The move belongs to a held left button and no release follows yet, so the picture below
        // is taken in the middle of the drag.
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.widget.viewport(), &move);
        const QImage shot = e.widget.viewport()->grab().toImage();
        // The new right edge: the image's 180 wide from 24; the column's 200 from 24.
        const int edge = c.image ? 24 + 180 : 24 + 200;
        int marked = 0;
        // Looks at 40 rows and 4 pixel columns around the new edge, so a thin line is found even
        // if it is drawn a pixel or two to the side.
        for (int y = top; y < top + 40; ++y) {
            for (int x = edge - 2; x <= edge + 1; ++x)
                marked += shot.pixelColor(x, y) == style.cursorColor;
        }
        // A single pixel in that colour is enough; how thick the outline or line is remains open.
        EXPECT_GT(marked, 0) << c.name;
        QTest::mouseRelease(e.widget.viewport(), Qt::LeftButton, {}, to);
    }
}

// Under a fixed pitch a code block takes whole pitches, so the text after it stays on the grid.
TEST(RichTextEditorWidget, CodeBlocksKeepTheFixedPitch)
{
    NodeList blocks = list({"before"});
    blocks.push_back(block("code", "one\ntwo"));
    blocks.push_back(paragraph("after"));
    Editor e(std::move(blocks));
    EditorStyle style = e.widget.editorStyle();
    style.fixedLinePitch = 26;
    e.widget.setEditorStyle(style);
    // Paragraph margins would shift the lines by amounts that are no multiple of 26, so they are
    // set to nothing.
    e.widget.components().find("paragraph")->setConfiguration(
        BlockConfiguration{{}, [](const Node&) { return QMarginsF(); }, {}, {}});
    e.widget.componentsChanged();
    const qreal before = e.widget.rangeRects(Selection::collapsed({{0}, 0})).first().top();
    const qreal after = e.widget.rangeRects(Selection::collapsed({{2}, 0})).first().top();
    // The distance from the first line to the text after the code, in line heights. It has to come
    // out whole, whatever number of pitches the code block takes.
    const qreal pitches = (after - before) / 26;
    EXPECT_NEAR(pitches, std::round(pitches), 0.01);
    // "one", the line feed and "two" make seven units, giving a rectangle for each of the two
    // lines.
    const QList<QRectF> code = e.widget.rangeRects(Selection::single({1}, 0, 7));
    ASSERT_EQ(code.size(), 2);
    EXPECT_DOUBLE_EQ(code[1].top() - code[0].top(), 26);
}
