#include "kit/text/line_ends.h"

#include <gtest/gtest.h>

using velumo::kit::LineEnds;

TEST(LineEnds, UntouchedLinesKeepTheirEndsAndNewLinesTakeTheirNeighbours)
{
    const struct {
        const char* read;
        const char* edited;
        const char* written;
    } cases[] = {
        // One way of ending lines throughout stays so.
        {"a\nb\n", "a\nbx\nc\n", "a\nbx\nc\n"},
        {"a\r\nb\r\n", "a\nbx\nc\n", "a\r\nbx\r\nc\r\n"},
        // Mixed: every line the edit left keeps its end; a changed line keeps its own.
        {"a line\r\nb line\nc line\n\nnext para\n", "a line\nb line\nc line\n\nnext velumo para\n",
         "a line\r\nb line\nc line\n\nnext velumo para\n"},
        {"a\r\nb\nc\r\nd", "a\nB\nc\nd", "a\r\nB\nc\r\nd"},
        // A new line takes the end of the line before it; at the start, of the line after it.
        {"a\r\nb\nc\r\n", "a\nnew\nb\nc\n", "a\r\nnew\r\nb\nc\r\n"},
        {"a\nb\r\nc\r\n", "a\nb\nnew\nc\n", "a\nb\r\nnew\r\nc\r\n"},
        {"a\r\nb\n", "new\na\nb\n", "new\r\na\r\nb\n"},
        // A line whose end changed place: the text after the last line feed has none.
        {"a\r\nb\nc", "a\nb\nc\nd", "a\r\nb\nc\nd"},
    };
    for (const auto& c : cases) {
        const LineEnds ends{QString::fromLatin1(c.read)};
        EXPECT_EQ(ends.restore(QString::fromLatin1(c.edited)), QString::fromLatin1(c.written)) << c.read;
    }
    const LineEnds mixed{QStringLiteral("a\r\nb\n")};
    EXPECT_EQ(mixed.text(), "a\nb\n");
    EXPECT_TRUE(mixed.anyCrlf());
    EXPECT_FALSE(LineEnds(QStringLiteral("a\nb")).anyCrlf());
}
