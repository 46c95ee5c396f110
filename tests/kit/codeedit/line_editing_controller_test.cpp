/*
 * Checks the text model behind the editor without a widget: splitting and joining lines,
 * replacing, indenting and notifying listeners. Several tests hold on to the list of lines and
 * compare it afterwards, because an operation that leaves the text alone must keep the same list.
 * Selections are often given with their ends in reverse text order, which the operations have to
 * preserve.
 */
#include "kit/codeedit/line_editing_controller.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace velumo::kit::codeedit;

TEST(LineEditingController, LinesAndLineBreaks)
{
    // Both "\r\n" and "\n" end a line, a lone "\r" stays in the text, and a break at the end
    // leaves an empty last line.
    EXPECT_EQ(splitLines("a\r\nb\nc\rd\n"), QStringList({"a", "b", "c\rd", ""}));
    EXPECT_EQ(splitLines(""), QStringList({""}));

    LineEditingController crlf("one\ntwo\r\n", LineBreak::crlf, 2);
    EXPECT_EQ(crlf.lines(), QStringList({"one", "two", ""}));
    // The input mixes both kinds of break; text() joins all lines with the one chosen for the
    // controller.
    EXPECT_EQ(crlf.text(), "one\r\ntwo\r\n");
    crlf.setSelection(TextSelection::range({0, 9}, {7, 1})); // clamped into the text
    EXPECT_EQ(crlf.selection(), TextSelection::range({0, 3}, {2, 0}));
    // Selected text uses "\n" even where the controller writes "\r\n".
    EXPECT_EQ(crlf.selectedText(), "\ntwo\n");
}

TEST(LineEditingController, ReplacingKeepsListsOfUnchangedText)
{
    LineEditingController control("first\nsecond\nthird", LineBreak::lf, 2);
    int notified = 0;
    control.addListener([&notified] { ++notified; });

    control.setSelection(TextSelection::range({1, 3}, {0, 2}));
    const Lines before = control.value().lines;
    EXPECT_EQ(notified, 1);
    // Moving the selection notifies, but the list of lines stays the same one.
    EXPECT_EQ(control.value().lines, before);

    // The inserted "\r\n" is split like loaded text: "fi" gets the X, and Y goes in front of "ond"
    // with the caret after it.
    control.replaceSelection("X\r\nY");
    EXPECT_EQ(control.text(), "fiX\nYond\nthird");
    EXPECT_EQ(control.selection(), TextSelection::collapsed(1, 1));
    EXPECT_NE(control.value().lines, before);
    EXPECT_EQ(notified, 2);

    // The same text again is no text change.
    const Lines after = control.value().lines;
    control.replaceRange({0, 0}, {0, 3}, "fiX");
    EXPECT_EQ(control.value().lines, after);
    // Although the text stays as it was, the caret still moves to the end of the replaced range.
    EXPECT_EQ(control.selection(), TextSelection::collapsed(0, 3));

    // One operation, one notification.
    notified = 0;
    control.runRevocable([&] {
        control.replaceSelection("1");
        // The nested call joins the outer operation and sends no notification of its own.
        control.runRevocable([&] { control.replaceSelection("2"); });
        control.setSelection(TextSelection::collapsed(2, 0));
    });
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(control.text(), "fiX12\nYond\nthird");
}

TEST(LineEditingController, IndentAndOutdentMoveTheSelection)
{
    LineEditingController control("a\n b\n\tc", LineBreak::lf, 2);
    control.setSelection(TextSelection::range({2, 1}, {0, 0}));
    control.indent();
    EXPECT_EQ(control.lines(), QStringList({"  a", "   b", "  \tc"}));
    EXPECT_EQ(control.selection(), TextSelection::range({2, 3}, {0, 2}));
    control.outdent();
    // The first outdent takes back the two added spaces; the second removes the single space
    // before "b" and the tab before "c", each less than or different from a full indent of spaces.
    control.outdent();
    EXPECT_EQ(control.lines(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(control.selection(), TextSelection::range({2, 0}, {0, 0}));
    const Lines before = control.value().lines;
    control.outdent(); // nothing left to remove
    EXPECT_EQ(control.value().lines, before);
}

// The line where a selection ends at its start, and blank lines among others, keep their text; the
// selection's ends move with the text in front of them.
TEST(LineEditingController, IndentLeavesTheLineASelectionEndsAtAndBlankLines)
{
    LineEditingController control("a\n\nb\nc", LineBreak::lf, 2);
    control.setSelection(TextSelection::range({3, 0}, {0, 1}));
    control.indent();
    EXPECT_EQ(control.lines(), QStringList({"  a", "", "  b", "c"}));
    EXPECT_EQ(control.selection(), TextSelection::range({3, 0}, {0, 3}));
    control.outdent();
    EXPECT_EQ(control.lines(), QStringList({"a", "", "b", "c"}));
    EXPECT_EQ(control.selection(), TextSelection::range({3, 0}, {0, 1}));
}

TEST(LineEditingController, ListenersAddedAndRemovedWhileNotifying)
{
    LineEditingController control("", LineBreak::lf, 2);
    QStringList calls;
    // Declared ahead of the first listener, which captures it by reference and reads the id that
    // is assigned further down.
    LineEditingController::ListenerId second = 0;
    control.addListener([&] {
        calls << "first";
        control.removeListener(second);
    });
    second = control.addListener([&] { calls << "second"; });
    control.addListener([&] { calls << "third"; });
    control.replaceSelection("x");
    // The second listener is removed during the round before its turn, so it is skipped while the
    // third still runs.
    EXPECT_EQ(calls, QStringList({"first", "third"}));
    // After dispose() edits still change the text but no longer reach the listeners.
    control.dispose();
    control.replaceSelection("y");
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(control.text(), "xy");
}
