/*
 * Checks the Markdown tidier autoFormat, and displayWidth, which measures text in columns. Most
 * tests are lists of input and expected text run through expectFormats; pages whose result uses
 * CRLF are passed to autoFormat directly. The two idempotence tests need no expected text: they
 * format a page, format the result again and require that nothing changes, first on fixed pages
 * and then on random ones built around tables.
 */
#include "markdown/auto_format.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>
#include <random>

using namespace velumo;

namespace {

struct Case {
    const char* text;
    const char* expected; // without the final line end
};

// Adds the final LF to each expected text, except to an empty one, as an empty page gets no line
// end. Results with CRLF therefore cannot be checked here.
void expectFormats(const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const QString expected = q(cases[i].expected);
        EXPECT_EQ(autoFormat(q(cases[i].text)), expected.isEmpty() ? expected : expected + QLatin1Char('\n'))
            << cases[i].text;
    }
}

} // namespace

TEST(AutoFormat, LinesAndBlankLines)
{
    EXPECT_EQ(autoFormat(q("")), q(""));
    EXPECT_EQ(autoFormat(q("Hello")), q("Hello\n"));
    EXPECT_EQ(autoFormat(q("a\r\nb")), q("a\r\nb\r\n"));
    // The result uses one kind of line break throughout: here one LF against three CRLF gives
    // CRLF, and the blank lines at the end go.
    EXPECT_EQ(autoFormat(q("a\nb\r\n\r\n\r\n")), q("a\r\nb\r\n"));
    // Two or more spaces at a line's end are a hard break and shrink to exactly two; a single
    // space or tabs are dropped.
    const Case cases[] = {
        {"\n\n\nx\n\n\n\ny\n\n", "x\n\ny"},
        {"a   \nb \nc\t\t\nd \t ", "a  \nb\nc\nd"},
        // Lines of white space only are blank lines, however far they are indented.
        {"a\n        \n\t\n    \nb", "a\n\nb"},
        {" \n\t", ""},
        // A lone CR ends a line, as Markdown reads it.
        {"a\rb", "a\nb"},
        {"a  \r", "a  "},
        {"# H\rtext\r\r\r", "# H\n\ntext"},
    };
    expectFormats(cases, std::size(cases));
    // The lone CR is a break but does not decide the kind: it takes on the CRLF of the first line.
    EXPECT_EQ(autoFormat(q("a\r\nb\rc")), q("a\r\nb\r\nc\r\n"));
}

TEST(AutoFormat, HeadingsListsAndQuotes)
{
    // "#Title" without a space is no heading, and a rule such as "* * *" is no list item, so both
    // stay. Front matter keeps its inner and trailing spaces, may close with "...", and loses the
    // blank lines after it.
    const Case cases[] = {
        {"##   Title\ntext", "## Title\n\ntext"},
        {"#Title\ntext", "#Title\ntext"},
        {"text\n# A\n# B\nmore", "text\n\n# A\n\n# B\n\nmore"},
        {"---\ntitle: x\n---\n# H\ntext", "---\ntitle: x\n---\n# H\n\ntext"},
        {"---\na:  1   \n...\n\n\nb", "---\na:  1   \n...\nb"},
        {"* item\n+ item\n-  item", "- item\n- item\n- item"},
        {"* * *\n- - -\n+++", "* * *\n- - -\n+++"},
        {"1.   x\n>quote\n>>deep\n> ok", "1. x\n> quote\n>> deep\n> ok"},
    };
    expectFormats(cases, std::size(cases));
}

TEST(AutoFormat, Renumbering)
{
    // The first number sets the start and the rest count on, so "3." and "7." become 3 and 4, even
    // across a blank line. A nested list or a fenced block does not interrupt the count, but a
    // bullet at the same level does. Nested lists count on their own and start afresh under each
    // parent item.
    const Case cases[] = {
        {"1. a\n1. b\n1. c", "1. a\n2. b\n3. c"},
        {"3. a\n\n7. b", "3. a\n\n4. b"},
        {"1. a\n   - b\n1. c", "1. a\n   - b\n2. c"},
        {"1. a\n- b\n1. c", "1. a\n- b\n1. c"},
        {"1) a\n   1. x\n   5. y\n9) b\n\n   1. z", "1) a\n   1. x\n   2. y\n2) b\n\n   1. z"},
        {"2. a\n```\n1. code\n```\n2. b", "2. a\n```\n1. code\n```\n3. b"},
        {"007. a\n1. b", "7. a\n8. b"},
        // Numbers beyond 64 bits count on as decimal text.
        {"99999999999999999999999. a\n1. b", "99999999999999999999999. a\n100000000000000000000000. b"},
    };
    expectFormats(cases, std::size(cases));
}

TEST(AutoFormat, Code)
{
    // A fence ends at the next line that starts with a fence of its own character, whatever its
    // length or the text after it: "```js" ends the four-backtick block, so the star below it
    // becomes a dash, while backticks inside a tilde block end nothing. Without such a line the
    // code runs to the end of the page. Indented code gets no spacing between scripts, but its
    // trailing spaces shrink to two.
    const Case cases[] = {
        {"````\nkeep   \n```js\n* x", "````\nkeep   \n```js\n- x"},
        {"~~~  \n```\n\n\n* x\n~~~~~ end\n* y", "~~~  \n```\n\n\n* x\n~~~~~ end\n- y"},
        {"para\n\n    code   \n\tcode 中a\n    - item", "para\n\n    code  \n\tcode 中a\n    - item"},
        {"# H\n```\n# not a heading\n```", "# H\n\n```\n# not a heading\n```"},
        {"```\nopen   ", "```\nopen   "},
    };
    expectFormats(cases, std::size(cases));
}

TEST(AutoFormat, Spacing)
{
    // Chinese next to Latin letters gets a space, and ASCII punctuation after Chinese turns
    // full-width and swallows the spaces around it. Code spans, link targets and mail addresses
    // stay as written: in the [链接a] case the label and the text after the link are spaced, but 中a
    // in the target is not.
    const Case cases[] = {
        {"中文English", "中文 English"},
        {"English中文", "English 中文"},
        {"100%中文", "100% 中文"},
        {"中文,中文", "中文，中文"},
        {"中文.", "中文。"},
        {"中文 , 中文", "中文，中文"},
        {"中文.中文. a", "中文。中文。a"},
        {"中文:https://x.org", "中文：https://x.org"},
        {"中文, 好", "中文，好"},
        {"好 （是） 好", "好（是）好"},
        {"中文`code`中文", "中文`code`中文"},
        {"see [[页面]]中文", "see [[页面]]中文"},
        {"[链接a](http://e.com/中a)中b", "[链接 a](http://e.com/中a)中 b"},
        {"写信给a@b.com吧", "写信给a@b.com吧"},
        {"カタカナ・abc", "カタカナ・abc"},
    };
    expectFormats(cases, std::size(cases));
}

TEST(AutoFormat, Tables)
{
    // Columns are as wide as their widest cell in display columns, and at least three: 中文 takes
    // four, so "a" is padded to four. The header fixes the number of columns, so shorter rows gain
    // empty cells and further cells such as "z" are not kept. Escaped pipes and pipes in code
    // spans do not split a cell.
    const Case cases[] = {
        {"|a|b|\n|:-|-:|\n|中文|x|", "| a    | b   |\n| :--- | --: |\n| 中文 | x   |"},
        {"| a | b |\n|---|---|\n| x | y | z |", "| a   | b   |\n| --- | --- |\n| x   | y   |"},
        {"a | b | c\n:-: | ---\n1 \\| 2 | `x|y`\n\nafter",
         "| a      | b     | c   |\n| :----: | ----- | --- |\n| 1 \\| 2 | `x|y` |     |\n\nafter"},
        {"| x |\n| - |\n| 😀😀 |\nnot | table", "| x    |\n| ---- |\n| 😀😀 |\n| not  |"},
        {"a | b\nno separator", "a | b\nno separator"},
        // A backtick that opens no code span is plain text: the pipes after it split cells.
        {"| Key | Action |\n|---|---|\n| ` | open console |",
         "| Key | Action       |\n| --- | ------------ |\n| `   | open console |"},
        {"| a | b |\n|---|---|\n| `` ` | x ` | `` | y |", "| a               | b   |\n| --------------- | --- |\n| `` ` | x ` | `` | y   |"},
    };
    expectFormats(cases, std::size(cases));
}

TEST(AutoFormat, IsIdempotentOnItsOwnOutput)
{
    const char* corpus[] = {
        "---\ntitle: 笔记\ntags: [a]\n---\n\n#  周报\n本周完成了API设计,下周开始测试.\n* 任务一\n* 任务二  \n"
        "    * 子任务\n\n\n1. 第一\n1. 第二\n   ```python\n   x = 1   \n   ```\n1. 第三\n",
        "Intro text with a hard break   \nand more.\n\n|名称|数量|备注|\n|---|:-:|--:|\n|苹果|3|新鲜的|\n|香蕉🍌|12|\n\n"
        ">引用中文English混排\n>>第二层\n\n## Links\n见[[页面]]和[文档](https://example.com/a_b)以及<https://x.org>,谢谢!\n",
        "```\nunclosed   \n\n\n# inside\n",
        "Title\r\n=====\r\n\r\n\r\n+ one\r\n+ two\r\n\r\n    indented code\r\n\r\n3) three\r\n5) four\r\n",
        "- [ ] 任务a\n- [x] done\n\n***\n\n5. five\n\n   continued paragraph\n6. six\n  \n  \n#tag 标签\n",
    };
    for (const char* text : corpus) {
        const QString once = autoFormat(q(text));
        EXPECT_EQ(autoFormat(once), once) << text;
    }
}

// Pages made of table rows with backticks, escapes and pipes in their cells, around the other kinds of
// line, with LF, CRLF and lone CR line ends: tidying a tidied page changes nothing.
TEST(AutoFormat, IsIdempotentOnGeneratedTables)
{
    const char* cells[] = {"a", "中文", "`", "``", "`x`", "\\", "\\|", "|", ":", "-", " ", "x y", "😀", "`a|b`", ""};
    const char* lines[] = {"# T", "- item", "1. one", "```", "    code", "", "text", "---", "|:-|-:|", "|---|"};
    const char* ends[] = {"\n", "\r\n", "\r"};
    // The fixed seed brings the same pages in each run of a build, so a failure can be repeated.
    std::mt19937 random(8);
    int failures = 0;
    // Stopping after five failures keeps one broken rule from flooding the output with thousands
    // of pages.
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        QString page;
        const int count = 2 + int(random() % 6);
        for (int l = 0; l < count; ++l) {
            if (random() % 4 == 0) {
                page += q(lines[random() % std::size(lines)]);
            } else {
                QString row = random() % 2 ? QStringLiteral("|") : QString();
                const int columns = 1 + int(random() % 4);
                for (int c = 0; c < columns; ++c) {
                    // Two pieces are joined per cell to form combinations such as a backslash
                    // before a pipe, or backtick runs of unequal length.
                    row += q(cells[random() % std::size(cells)]) + q(cells[random() % std::size(cells)]);
                    row += QLatin1Char('|');
                }
                // A table needs its separator on the second line, so half of the rows drawn there
                // are replaced by one. Its three columns often differ from the row above.
                page += l == 1 && random() % 2 ? QStringLiteral("|---|---|---|") : row;
            }
            // Three line ends in four are LF outright and the rest are drawn from all three kinds,
            // so about one in six is a CRLF or a lone CR.
            page += q(ends[random() % 4 == 0 ? random() % std::size(ends) : 0]);
        }
        const QString once = autoFormat(page);
        const QString twice = autoFormat(once);
        if (twice != once)
            ++failures;
        EXPECT_EQ(twice, once) << "page: " << page.toStdString();
    }
}

TEST(AutoFormat, DisplayWidth)
{
    // Width is neither characters nor UTF-16 units: the halfwidth ｱ takes one column, the
    // fullwidth ＡＢ four, and 😀, two units long, takes two.
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"abc", 3}, {"中文", 4}, {"ｱ", 1}, {"ＡＢ", 4}, {"한", 2}, {"😀", 2}, {"é", 1}, {"™", 1},
    };
    for (const auto& [text, width] : cases)
        EXPECT_EQ(displayWidth(q(text)), width) << text;
}
