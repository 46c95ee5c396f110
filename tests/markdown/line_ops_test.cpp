/*
 * Pins the text edits behind formatting commands, mostly as tables of input and expected output.
 * Two kinds are covered: edits within one line, which also return the selection moved to fit the
 * new text, and edits over a list of lines, which treat the lines as one group. Many are toggles,
 * so cases often come in pairs where the second undoes the first.
 */
#include "markdown/line_ops.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

// "a\nb" -> {"a", "b"}
QStringList lines(const char* utf8)
{
    // Empty parts are kept: "" gives one empty line and "a\n" gives {"a", ""}, which the
    // blank-line cases below rely on.
    return q(utf8).split(QLatin1Char('\n'));
}

} // namespace

TEST(LineOps, HeadingLevel)
{
    // A heading needs one to six # at the very start of the line, then a space or tab. A bare "#"
    // and an indented one both count as level 0.
    const std::pair<const char*, int> cases[] = {
        {"### x", 3}, {"#\tx", 1}, {"#x", 0}, {"####### x", 0}, {"###### x", 6}, {" # x", 0}, {"#", 0},
    };
    for (const auto& [line, level] : cases)
        EXPECT_EQ(headingLevel(q(line)), level) << line;
}

TEST(LineOps, SetHeading)
{
    EXPECT_EQ(setHeading(lines("## Old\n\ntext"), 1), lines("# Old\n\n# text"));
    EXPECT_EQ(setHeading(lines("## Old\n\ntext"), 0), lines("Old\n\ntext"));
    // "#x" is no heading, so its # stays as text behind the new prefix. The blank line is left as
    // it is, and the tab after ### becomes a space.
    EXPECT_EQ(setHeading(lines("#x\n  \n###\tdeep"), 3), lines("### #x\n  \n### deep"));
}

TEST(LineOps, ToggleWrapInLine)
{
    struct Case {
        const char* line;
        int start, end;
        const char* open;
        const char* close;
        LineEdit expected;
    };
    // The returned offsets still cover the same words: wrapping "bold" at 5 to 9 puts two
    // characters before it, hence 7 to 11. An empty selection gets an empty pair with the caret
    // inside, and toggling there again removes the pair. Offsets -4 and 99 on "abc" become 0 and
    // 3, and an end before the start counts as an empty selection at the start.
    const Case cases[] = {
        {"make bold", 5, 9, "**", "**", {q("make **bold**"), 7, 11}},
        {"make **bold**", 7, 11, "**", "**", {q("make bold"), 5, 9}},
        {"**bold**", 0, 8, "**", "**", {q("bold"), 0, 4}},
        // Italic inside bold is added, and removed again from the triple markers.
        {"**bold**", 2, 6, "*", "*", {q("***bold***"), 3, 7}},
        {"***bold***", 3, 7, "*", "*", {q("**bold**"), 2, 6}},
        {"a ****", 4, 4, "**", "**", {q("a "), 2, 2}},
        {"ab", 1, 1, "**", "**", {q("a****b"), 3, 3}},
        // A selection shorter than both markers is wrapped even when it looks like one.
        {"x**y", 1, 3, "**", "**", {q("x******y"), 3, 5}},
        {"a <u>b</u> c", 5, 6, "<u>", "</u>", {q("a b c"), 2, 3}},
        // Offsets outside the line are clamped.
        {"abc", -4, 99, "`", "`", {q("`abc`"), 1, 4}},
        {"abc", 2, 1, "`", "`", {q("a``bc"), 2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggleWrapInLine(q(c.line), c.start, c.end, q(c.open), q(c.close)), c.expected) << c.line;
    EXPECT_EQ(LineEdit({q("x"), 0, 1}).toString(), q("LineEdit(\"x\", 0, 1)"));
}

TEST(LineOps, ToggleWrapText)
{
    EXPECT_EQ(toggleWrapText(q("a\nb"), q("~~"), q("~~")), q("~~a\nb~~"));
    EXPECT_EQ(toggleWrapText(q("~~a\nb~~"), q("~~"), q("~~")), q("a\nb"));
    // "~~~" starts and ends with "~~", but the two would overlap: removal needs at least four
    // characters. So it is wrapped, giving 2 + 3 + 2 = 7 tildes.
    EXPECT_EQ(toggleWrapText(q("~~~"), q("~~"), q("~~")), q("~~~~~~~"));
}

TEST(LineOps, SetColorInLine)
{
    const QString red = q("a <span style=\"color:#ff0000\">red</span> b");
    // The opening tag is 28 characters long, so the selection moves from 2 to 30.
    EXPECT_EQ(setColorInLine(q("a red b"), 2, 5, q("#ff0000")), (LineEdit{red, 30, 33}));
    EXPECT_EQ(setColorInLine(red, 30, 33, q("#00ff00")),
              (LineEdit{q("a <span style=\"color:#00ff00\">red</span> b"), 30, 33}));
    // Setting the colour the span already has, compared without regard to case, removes the span
    // just as std::nullopt does.
    EXPECT_EQ(setColorInLine(red, 30, 33, q("#FF0000")), (LineEdit{q("a red b"), 2, 5}));
    EXPECT_EQ(setColorInLine(red, 30, 33, std::nullopt), (LineEdit{q("a red b"), 2, 5}));
    // A span written by hand, with spaces and a semicolon.
    EXPECT_EQ(setColorInLine(q("<span style=\"color: #abc;\">x</span>"), 27, 28, std::nullopt), (LineEdit{q("x"), 0, 1}));
    EXPECT_EQ(setColorInLine(q("plain"), 1, 3, std::nullopt), (LineEdit{q("plain"), 1, 3}));
}

TEST(LineOps, TableTemplate)
{
    EXPECT_EQ(tableTemplate({q("A"), q("B")}), q("| A | B |\n| --- | --- |\n|    |    |"));
}

TEST(LineOps, ToggleLineOp)
{
    struct Case {
        const char* lines;
        LineOp op;
        const char* expected;
    };
    // Markers come off only when every non-blank line already has this kind; otherwise each line's
    // list marker is replaced, so a task among bullets first becomes a bullet. Blank lines are
    // skipped and take no number, unless all lines are blank, when the first gets the marker. A
    // quote mark counts only at column 0, which is why "  > x" is quoted once more.
    const Case cases[] = {
        {"a\n\nb", LineOp::ordered, "1. a\n\n2. b"},
        {"1. a\n\n2. b", LineOp::ordered, "a\n\nb"},
        {"- [ ] a\n- b", LineOp::bullet, "- a\n- b"},
        {"- a\n  * b", LineOp::bullet, "a\n  b"},
        {"- a\n3) b", LineOp::task, "- [ ] a\n- [ ] b"},
        {"- [x] a\n  - [ ] b", LineOp::task, "a\n  b"},
        {"- [ ] a\nb", LineOp::ordered, "1. a\n2. b"},
        {"", LineOp::task, "- [ ] "},
        {"\n  ", LineOp::ordered, "1. \n  "},
        {"  > x", LineOp::quote, ">   > x"},
        {"> a\n>b", LineOp::quote, "a\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggleLineOp(lines(c.lines), c.op), lines(c.expected)) << c.lines;
}

TEST(LineOps, LineCommentPrefix)
{
    // A null marker stands for no line comment at all. Language ids are matched by case: "python"
    // gives "#" while "Python" gets "//".
    const std::pair<PageFormat, const char*> cases[] = {
        {PageFormat::yaml(), "#"},
        {PageFormat::code(q("python")), "#"},
        {PageFormat::code(q("toml")), "#"},
        {PageFormat::code(q("sql")), "--"},
        {PageFormat::code(q("applescript")), "--"},
        {PageFormat::code(q("html")), nullptr},
        {PageFormat::code(q("css")), nullptr},
        {PageFormat::code(q("rust")), "//"},
        {PageFormat::code(q("Python")), "//"},
        {PageFormat::markdown(), nullptr},
        {PageFormat::text(), nullptr},
        {PageFormat::json(), nullptr},
    };
    for (const auto& [format, marker] : cases) {
        if (marker)
            EXPECT_EQ(lineCommentPrefix(format), q(marker)) << qPrintable(format.id());
        else
            EXPECT_EQ(lineCommentPrefix(format), std::nullopt) << qPrintable(format.id());
    }
}

TEST(LineOps, ToggleLineComment)
{
    // The marker goes in at the smallest indent of the non-blank lines, here column 2, so the
    // deeper line keeps its two extra spaces behind it and the reverse call restores both.
    EXPECT_EQ(toggleLineComment(lines("  a\n    b\n"), q("//")), lines("  // a\n  //   b\n"));
    EXPECT_EQ(toggleLineComment(lines("  // a\n  //   b\n"), q("//")), lines("  a\n    b\n"));
    EXPECT_EQ(toggleLineComment(lines("#a\n  # b"), q("#")), lines("a\n  b"));
    // One line without a marker is enough to comment them all. "#a" gets a second marker, so that
    // the next toggle gives back the original text.
    EXPECT_EQ(toggleLineComment(lines("#a\nb"), q("#")), lines("# #a\n# b"));
    EXPECT_EQ(toggleLineComment(lines(" \n"), q("--")), lines(" \n"));
}
