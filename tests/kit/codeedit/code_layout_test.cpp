/*
 * Checks how lines of text become rows on screen, and how layouts and highlighting are reused
 * after an edit. Most tests edit a controller, pass its new list of lines to update() and then ask
 * what was kept or done again. Highlighting runs as a separate step after reset() or update(),
 * carrying a state from one line to the next and stopping at a deadline. A small brace-counting
 * highlighter makes the amount of that work measurable.
 */
#include "kit/codeedit/code_layout.h"

#include "kit/codeedit/line_editing_controller.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace velumo::kit::codeedit;

namespace {

Lines linesOf(const QStringList& lines)
{
    return std::make_shared<const QStringList>(lines);
}

// A highlighter with one state: the number of "{" minus "}" so far. Counts the lines it highlights and
// marks every line inside braces with one format.
class BraceHighlighter : public LineHighlighter {
public:
    // The cast in equals() relies on being compared with states from this same highlighter, which
    // creates no other kind.
    struct Depth : State {
        explicit Depth(int d) : depth(d) {}
        bool equals(const State& other) const override { return static_cast<const Depth&>(other).depth == depth; }
        int depth;
    };
    // The format depends on the depth before the line, not after it. For "{", "b", "}" the depths
    // on entry are 0, 1 and 1, so the opening line stays plain while the closing one is marked.
    StatePtr highlightLine(QStringView text, const StatePtr& previous,
                           QVector<QTextLayout::FormatRange>& formats) override
    {
        ++calls;
        // There is no previous state in front of the first line, which therefore starts at depth
        // 0.
        int depth = previous ? static_cast<const Depth&>(*previous).depth : 0;
        formats.clear();
        if (depth > 0 && !text.isEmpty()) {
            QTextCharFormat format;
            format.setFontItalic(true);
            formats.append({0, int(text.size()), format});
        }
        for (const QChar c : text)
            depth += c == QLatin1Char('{') ? 1 : c == QLatin1Char('}') ? -1 : 0;
        // A new object is made for every call, so unchanged states can be recognised through
        // equals() but not by comparing pointers.
        return std::make_shared<Depth>(depth);
    }
    int calls = 0;
};

// A wrap width of 0 means no wrapping: 400 characters then still take one row.
CodeLayout::Options options(qreal wrapWidth = 0)
{
    CodeLayout::Options o;
    o.font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    o.font.setPixelSize(13);
    o.lineHeight = 25;
    o.wrapWidth = wrapWidth;
    return o;
}

QDeadlineTimer forever()
{
    return QDeadlineTimer(QDeadlineTimer::Forever);
}

} // namespace

TEST(CodeLayout, RowsAreOnePitchAndWrappedLinesTakeSeveral)
{
    CodeLayout layout;
    layout.setOptions(options());
    layout.reset(linesOf({"short", QString(400, QLatin1Char('x')), "", "last"}));
    EXPECT_EQ(layout.totalRows(), 4);
    EXPECT_EQ(layout.firstRow(3), 3);

    // Every row of a laid-out line is one pitch high with its text centred in it.
    const QTextLayout& first = layout.layout(0);
    const QTextLine row = first.lineAt(0);
    EXPECT_DOUBLE_EQ(row.y() + row.height() / 2, 12.5);

    // The font is monospaced, so this width holds 100 characters and 400 of them fill exactly 4
    // rows. The extra pixel keeps rounding from pushing the hundredth character onto the next row.
    const qreal charWidth = QFontMetricsF(options().font).horizontalAdvance(QLatin1Char('x'));
    layout.setOptions(options(100 * charWidth + 1));
    EXPECT_EQ(layout.rows(1), 4) << "estimated from the length before layout";
    const QTextLayout& wrapped = layout.layout(1);
    ASSERT_EQ(wrapped.lineCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(wrapped.lineAt(i).y() + wrapped.lineAt(i).height() / 2, 25 * i + 12.5);
    EXPECT_EQ(layout.firstRow(2), 5);
    EXPECT_EQ(layout.lineAtRow(0), 0);
    EXPECT_EQ(layout.lineAtRow(4), 1);
    EXPECT_EQ(layout.lineAtRow(5), 2);
    // A row past the end gives the last line.
    EXPECT_EQ(layout.lineAtRow(99), 3);
    EXPECT_EQ(layout.totalRows(), 7);
}

TEST(CodeLayout, UpdateKeepsTheLayoutsOfUnchangedLines)
{
    LineEditingController control("one\ntwo\nthree\nfour", LineBreak::lf, 2);
    CodeLayout layout;
    layout.setOptions(options());
    layout.reset(control.value().lines);
    // All lines are laid out first, so a line that is not laid out later must have lost its layout
    // to an update.
    for (int i = 0; i < 4; ++i)
        layout.layout(i);

    control.replaceRange({1, 3}, {1, 3}, "!");
    EXPECT_EQ(layout.update(control.value().lines).first, 1);
    EXPECT_TRUE(layout.isLaidOut(0));
    EXPECT_FALSE(layout.isLaidOut(1));
    EXPECT_TRUE(layout.isLaidOut(2));
    EXPECT_TRUE(layout.isLaidOut(3));

    // The range covers "two!" and "three" completely, so two lines become one. The reported count
    // is that of the new lines, and "four" moves from index 3 to 2.
    control.replaceRange({1, 0}, {2, 5}, "joined");
    const CodeLayout::Changed joined = layout.update(control.value().lines);
    EXPECT_EQ(joined.first, 1);
    EXPECT_EQ(joined.count, 1);
    EXPECT_EQ(layout.lineCount(), 3);
    EXPECT_TRUE(layout.isLaidOut(0));
    EXPECT_TRUE(layout.isLaidOut(2)) << "\"four\" moved up with its layout";
    EXPECT_EQ(layout.layout(2).text(), "four");
}

TEST(CodeLayout, HighlightingStopsWhereTheStateComesBackToWhatItWas)
{
    LineEditingController control("a\n{\nb\n}\nc\nd\ne", LineBreak::lf, 2);
    BraceHighlighter highlighter;
    CodeLayout layout;
    layout.setOptions(options());
    layout.reset(control.value().lines);
    layout.setHighlighter(&highlighter);
    layout.highlight(layout.lineCount(), forever());
    // The depths after the seven lines are 0, 1, 1, 0, 0, 0, 0; later edits are compared with
    // these.
    EXPECT_EQ(highlighter.calls, 7);
    EXPECT_FALSE(layout.highlightPending());
    EXPECT_EQ(layout.formats(2).size(), 1);
    EXPECT_TRUE(layout.formats(4).isEmpty());

    // Typing inside a line that ends in the same state highlights that line alone.
    highlighter.calls = 0;
    // "bx" still ends at depth 1, as "b" did, so the lines after it need no new pass.
    control.replaceRange({2, 1}, {2, 1}, "x");
    layout.update(control.value().lines);
    layout.highlight(layout.lineCount(), forever());
    EXPECT_EQ(highlighter.calls, 1);

    // Opening a brace changes the state of every later line up to where it comes back.
    highlighter.calls = 0;
    // The extra brace is never closed, so the depths become 1, 2, 2, 1, 1, 1, 1. None equals its
    // old value and the pass runs to the end.
    control.replaceRange({0, 1}, {0, 1}, "{");
    layout.update(control.value().lines);
    const CodeLayout::Changed changed = layout.highlight(layout.lineCount(), forever());
    EXPECT_EQ(highlighter.calls, 7);
    EXPECT_EQ(changed.first, 1);
    EXPECT_EQ(changed.count, 6);
    EXPECT_EQ(layout.formats(6).size(), 1);

    // A deadline that has passed still highlights one line, and the rest waits.
    control.replaceRange({0, 0}, {0, 2}, "a");
    layout.update(control.value().lines);
    layout.highlight(layout.lineCount(), QDeadlineTimer(0));
    EXPECT_TRUE(layout.highlightPending());
    EXPECT_EQ(layout.firstPendingLine(), 1);
}

TEST(CodeLayout, TextBeyondTheLimitsIsNotHighlighted)
{
    LineEditingController control("{\nab", LineBreak::lf, 2);
    BraceHighlighter highlighter;
    CodeLayout layout;
    layout.setOptions(options());
    layout.reset(control.value().lines);
    layout.setHighlighter(&highlighter, {/*maxTextLength*/ 10, /*maxLineLength*/ 4});
    EXPECT_TRUE(layout.highlighting());
    layout.highlight(layout.lineCount(), forever());
    EXPECT_EQ(layout.formats(1).size(), 1);

    // A line over the limit switches highlighting off and clears the formats …
    control.replaceRange({1, 2}, {1, 2}, "cde");
    layout.update(control.value().lines);
    EXPECT_FALSE(layout.highlighting());
    EXPECT_FALSE(layout.highlightPending());
    EXPECT_TRUE(layout.formats(1).isEmpty());
    // … and back within the limits everything is highlighted again.
    control.replaceRange({1, 2}, {1, 5}, "");
    layout.update(control.value().lines);
    EXPECT_TRUE(layout.highlighting());
    layout.highlight(layout.lineCount(), forever());
    EXPECT_EQ(layout.formats(1).size(), 1);

    // The whole text counts its line breaks.
    control.setText("{\n123\n34\n56");
    layout.reset(control.value().lines);
    EXPECT_FALSE(layout.highlighting()) << "11 characters";
}

TEST(CodeLayout, PreeditIsShownInTheLayoutOnly)
{
    CodeLayout layout;
    layout.setOptions(options());
    layout.reset(linesOf({"ab"}));
    // The line is laid out as "anib". The caret's own offset 1 maps behind the preedit to 3, and a
    // position inside the preedit maps back to offset 1.
    layout.setPreedit({0, 1}, "ni", {});
    EXPECT_EQ(layout.layoutPosition(0, 0), 0);
    EXPECT_EQ(layout.layoutPosition(0, 1), 3);
    EXPECT_EQ(layout.layoutPosition(0, 2), 4);
    EXPECT_EQ(layout.textOffset(0, 2), 1);
    EXPECT_EQ(layout.textOffset(0, 4), 2);
    const QTextLine row = layout.layout(0).lineAt(0);
    // Position 4 exists only if the preedit is part of the laid-out text, since "ab" alone ends at
    // 2.
    EXPECT_GT(row.cursorToX(4), row.cursorToX(2));
    EXPECT_EQ(layout.lines()->at(0), "ab");
}
