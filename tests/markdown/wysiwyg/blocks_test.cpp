#include "markdown/wysiwyg/blocks.h"
#include "markdown/wysiwyg/source_split.h"

#include "markdown/wysiwyg/block_generator.h"
#include "markdown/wysiwyg/corpus.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

QStringList describe(const Blocks& blocks)
{
    QStringList texts;
    for (const Block& block : blocks)
        texts.append(debugText(block));
    return texts;
}

// A span of text, with one mark (or raw Markdown) when given.
Span text(const QString& value, bool Span::*mark = nullptr)
{
    Span span;
    span.text = value;
    if (mark)
        span.*mark = true;
    return span;
}

} // namespace

TEST(ParseBlock, ModelsWholeBlocksOrKeepsThemRaw)
{
    const struct {
        QString source;
        QStringList blocks;
    } cases[] = {
        {"- a\n  - b\n- c",
         {"ListItem(bullet, 0, unchecked, 1, \"-\")[\"a\"]", "ListItem(bullet, 1, unchecked, 1, \"-\")[\"b\"]",
          "ListItem(bullet, 0, unchecked, 2, \"-\")[\"c\"]"}},
        {"3. x\n4. y",
         {"ListItem(ordered, 0, unchecked, 3, \".\")[\"x\"]", "ListItem(ordered, 0, unchecked, 4, \".\")[\"y\"]"}},
        {"- [x] done", {"ListItem(task, 0, checked, 1, \"-\")[\"done\"]"}},
        // Lists side by side keep their markers apart; an item may begin with a nested list.
        {"+ a\n* b\n\n1) c",
         {"ListItem(bullet, 0, unchecked, 1, \"+\")[\"a\"]", "ListItem(bullet, 0, unchecked, 1, \"*\")[\"b\"]",
          "ListItem(ordered, 0, unchecked, 1, \")\")[\"c\"]"}},
        {"* a\n  * * b",
         {"ListItem(bullet, 0, unchecked, 1, \"*\")[\"a\"]", "ListItem(bullet, 1, unchecked, 1, \"*\")[]",
          "ListItem(bullet, 2, unchecked, 1, \"*\")[\"b\"]"}},
        {"text\n![a](p.png)\nmore",
         {"Paragraph[\"text\"]", "ImageBlock(p.png, a, tightBefore, tightAfter)", "Paragraph[\"more\"]"}},
        {"![a](my%20pic.png)", {"ImageBlock(my pic.png, a)"}},
        {"a ![b](c.png) d", {"Paragraph[\"a \", \"![b](c.png)\" raw, \" d\"]"}},
        {"Title\n===", {"Heading1[\"Title\"]"}},
        {"> a\n>\n> b", {"Quote[\"a\"]", "Quote[\"b\"]"}},
        {"```js extra\nx\n\n```", {"CodeBlock(js, x\n)"}},
        {"| a | b |\n|:--|--:|\n| 1 | 2 |", {"TableBlock([\"a\"]|[\"b\"]; left,right; [\"1\"]|[\"2\"])"}},
        {"***x*** `a*b` ~~s~~", {"Paragraph[\"x\" bold italic, \" \", \"a*b\" code, \" \", \"s\" strike]"}},
        {"[l](http://x) a  \nb", {"Paragraph[\"l\" href=http://x, \" a\u2028b\"]"}},
        // References are resolved once, by the parser.
        {"x &amp;amp; y &lt;b&gt; &copy;", {"Paragraph[\"x &amp; y <b> \u00a9\"]"}},
        {"[[Page|shown]] and **[[T]]**", {"Paragraph[\"shown\" wiki=Page, \" and \", \"T\" bold wiki=T]"}},
        {"![[x.png|cap]]\n![[my pic.png]]", {"ImageBlock([[x.png|cap]], cap, tightAfter)", "ImageBlock([[my pic.png]], my pic.png, tightBefore)"}},
        {"<span style=\"color:#FF0000;font-size:1.5em\">**x**</span> <u>u</u>",
         {"Paragraph[\"x\" bold color=#ff0000 size=1.5, \" \", \"u\" underline]"}},
        // Only what the block reader can model is modelled; the rest stays raw, exactly.
        {"see [x][ref]", {"RawBlock(see [x][ref])"}},
        {"note[^1] here", {"RawBlock(note[^1] here)"}},
        {"[ref]: http://x", {"RawBlock([ref]: http://x)"}},
        {"<div>\nhtml\n</div>", {"RawBlock(<div>\nhtml\n</div>)"}},
        {"a [l](u \"T\") ![i](p.png 'T')", {"RawBlock(a [l](u \"T\") ![i](p.png 'T'))"}},
        {"- a\n  - b\n\n  after b", {"RawBlock(- a\n  - b\n\n  after b)"}},
        {"> - in a quote", {"RawBlock(> - in a quote)"}},
        {"", {"RawBlock()"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(parseBlock(c.source)), c.blocks) << c.source.toStdString();
}

TEST(SerializeBlocks, WritesMarkdownThatReadsBackAsTheBlocks)
{
    const struct {
        QString source;
        QString written;
    } cases[] = {
        {"- a\n  - b\n- c", "- a\n  - b\n- c"},
        {"3. x\n4. y", "3. x\n4. y"},
        {"1. a\n1. b\n1. c", "1. a\n2. b\n3. c"},
        // A list of another kind starts afresh with its own number, a blank line apart at the top level.
        {"- [ ] task\n\n1. first\n2. second", "- [ ] task\n\n1. first\n2. second"},
        {"Intro.\n\n1. a\n\n- x\n- y\n\n2. b", "Intro.\n\n1. a\n\n- x\n- y\n\n2. b"},
        // So does a list with another marker: lists side by side stay apart, each with its looseness.
        {"- a\n- b\n    - deep\n\n+ c\n+ d\n\n* e\n\n* f\n\n1. x\n1. y\n\n3) three\n4) four",
         "- a\n- b\n  - deep\n\n+ c\n+ d\n\n* e\n\n* f\n\n1. x\n2. y\n\n3) three\n4) four"},
        {"- a\n  - b\n  + c\n* [ ] d", "- a\n  - b\n  + c\n\n* [ ] d"},
        // An item that begins with a nested list holds it on its own line.
        {"* alpha item\n    * * beta nested\n* gamma", "* alpha item\n  * * beta nested\n* gamma"},
        {"1. 1. - x", "1. 1. - x"},
        // Loose lists and an item's paragraphs keep their blank lines.
        {"- one\n\n- two\n    - nested\n\n- three", "- one\n\n- two\n  - nested\n\n- three"},
        {"- a\n\n  para2\n- b", "- a\n\n  para2\n\n- b"},
        {"1. a\n\n   b\n\n   c", "1. a\n\n   b\n\n   c"},
        // A link around emphasis keeps the emphasis between its brackets, beside Chinese text too.
        {"得到了[**开课吧**](https://example.com/)的支持", "得到了[**开课吧**](https://example.com/)的支持"},
        {"1. a\n   - b", "1. a\n   - b"},
        {"- [x] done\n- [ ] open", "- [x] done\n- [ ] open"},
        {"text\n![a](p.png)\nmore", "text\n![a](p.png)\nmore"},
        {"![a](p.png)", "![a](p.png)"},
        {"a ![b](c.png) d", "a ![b](c.png) d"},
        {"Title\n---", "## Title"},
        {"> a\n>\n> b", "> a\n>\n> b"},
        {"> a\nb", "> a\n> b"},
        {"***x***", "***x***"},
        {"a\\*b and `a*b`", "a\\*b and `a*b`"},
        {"| a | b |\n|---|---|\n| 1 | 2 |", "| a | b |\n| --- | --- |\n| 1 | 2 |"},
        {"![a](my%20pic.png)", "![a](<my pic.png>)"},
        {"---", "---"},
        {"![[x.png|cap]]", "![[x.png|cap]]"},
        {"![[x.png]]", "![[x.png]]"},
        {"see [[t]] and [[Page|alias]]", "see [[t]] and [[Page|alias]]"},
        {"<span style=\"color:#ff0000\">**x**</span>", "<span style=\"color:#ff0000\">**x**</span>"},
        {"<span style=\"color:Red;\">x</span>", "<span style=\"color:#ff0000\">x</span>"},
        {"<span style=\"font-size:2.0em\"><u>big</u></span>", "<span style=\"font-size:2em\"><u>big</u></span>"},
        {"| [[a\\|b]] | `x\\|y` |\n|---|---|", "| [[a\\|b]] | `x\\|y` |\n| --- | --- |"},
        {"# H\n\npara", "# H\n\npara"},
        {"a ![x\\]y](p.png) b <kbd>k</kbd>", "a ![x\\]y](p.png) b <kbd>k</kbd>"},
        {"![x\\]y](p.png)", "![x\\]y](p.png)"},
    };
    for (const auto& c : cases) {
        const Blocks blocks = parseBlock(c.source);
        const QString written = serializeBlocks(blocks);
        EXPECT_EQ(written, c.written) << c.source.toStdString();
        EXPECT_EQ(describe(parseBlock(written)), describe(blocks)) << c.source.toStdString();
    }
}

TEST(SerializeBlocks, SeparatorsAndEmptyBlocks)
{
    const Paragraph empty;
    const Paragraph middle{{text("p")}};
    EXPECT_EQ(serializeBlocks({empty, middle, empty}), "\n\np\n\n");
    EXPECT_EQ(serializeBlocks({Quote{{text("a")}}, Quote{{text("b")}}, Paragraph{{text("c")}}}), "> a\n>\n> b\n\nc");
    // A nested item under an ordered item lines up with the item's text; numbers restart after a paragraph.
    const ListItem first{ListKind::ordered, 0, {text("a\nb")}, false, 7};
    const ListItem nested{ListKind::bullet, 1, {text("c")}, false, 1};
    EXPECT_EQ(serializeBlocks({first, nested, Paragraph{{text("x")}}, first}), "7. a\n   b\n   - c\n\nx\n\n7. a\n   b");
}

TEST(SerializeInline, StylesInTheirOrder)
{
    Span styled = text("x");
    styled.bold = true;
    styled.color = "#ff0000";
    EXPECT_EQ(serializeInline({styled}), "<span style=\"color:#ff0000\">**x**</span>");
    styled.size = 1.5;
    styled.underline = true;
    styled.href = "http://a";
    EXPECT_EQ(serializeInline({styled}), "<span style=\"color:#ff0000;font-size:1.5em\"><u>[**x**](http://a)</u></span>");
    Span wiki = text("t");
    wiki.wikiTarget = "t";
    wiki.bold = true;
    Span alias = text("shown");
    alias.wikiTarget = "Page";
    // Marks around a wiki link are written around it, so that they read back.
    EXPECT_EQ(serializeInline({wiki, text(" "), alias}), "**[[t]]** [[Page|shown]]");
    Span scaled = text("big");
    scaled.size = 2.0;
    EXPECT_EQ(serializeInline({scaled}), "<span style=\"font-size:2em\">big</span>");
    EXPECT_EQ(serializeInline({text("a"), text(""), text("b\u2028c")}), "ab  \nc");
}

TEST(SerializeBlocks, RewrittenBlocksReadBackAsWhatTheyWere)
{
    Span tick = text("`a` and ``b``");
    tick.code = true;
    Span edge = text("`x");
    edge.code = true;
    Span link = text("site");
    link.href = "draft(1.md";
    Span balanced = text("w");
    balanced.href = "https://e.org/a_(b)";
    Span pipe = text("a|b");
    Span pipeCode = text("x|y");
    pipeCode.code = true;
    const Blocks cases[] = {
        {Paragraph{{tick}}},
        {Paragraph{{edge, text(" then")}}},
        {CodeBlock{"md", "```js\nx\n```\n  ````\nend"}},
        {Paragraph{{link, text(" "), balanced}}},
        {ImageBlock{"my pic (1).png", "alt", false, false}},
        {TableBlock{{{pipe}, {pipeCode}}, {{{text("1")}, {text("2")}}}, {"", ""}}},
        {Paragraph{{text("C:\\path\\*x and \\"), Span{"b", false, true}}}},
        {Paragraph{{text("back\\"), Span{"slash", false, true}}}},
    };
    for (const Blocks& blocks : cases) {
        const QString written = serializeBlocks(blocks);
        EXPECT_EQ(describe(parseBlock(written)), describe(blocks)) << written.toStdString();
        // What the splitter cuts from it is one block, so that it comes back as one on reload.
        EXPECT_EQ(splitBlocks(written).blocks.size(), 1) << written.toStdString();
    }
    EXPECT_EQ(serializeInline({edge}), "`` `x ``");
    EXPECT_EQ(serializeBlocks({CodeBlock{"", "```\nx"}}), "````\n```\nx\n````");
    // A heading stays one line.
    EXPECT_EQ(serializeBlocks({Heading{2, {text("a\nb\u2028c")}}}), "## a b c");
}

TEST(SerializeBlocks, RewrittenTextReadsBackAsWhatTheUserSees)
{
    const Span code = [] {
        Span span = text("x");
        span.code = true;
        return span;
    }();
    const struct {
        Blocks blocks;
        QString written;
        // What reading gives, when not the blocks themselves.
        Blocks read = {};
    } cases[] = {
        // Text that would start another block, at the start of the paragraph or of any line in it.
        {{Paragraph{{text("# x")}}}, "\\# x"},
        {{Paragraph{{text("1. x\n1) y")}}}, "1\\. x\n1\\) y"},
        {{Paragraph{{text("- x\n+ y")}}}, "\\- x\n\\+ y"},
        {{Paragraph{{text("---")}}}, "\\---"},
        {{Paragraph{{text("a\n===\n-|-\n:--")}}}, "a\n\\===\n\\-|-\n\\:--"},
        {{ListItem{ListKind::bullet, 0, {text("- x\n2. y")}, false, 1, false, '-'}}, "- \\- x\n  2\\. y"},
        // Blanks and line breaks that reading would drop at the ends of the text and of its lines are left
        // out (a blank left at the end of a line split in two); two line breaks in a row would end the
        // paragraph.
        {{Paragraph{{text("    x")}}}, "x", {Paragraph{{text("x")}}}},
        {{Paragraph{{text("a  \nb\n\nc \u2028")}}}, "a\nb&#10;\nc", {Paragraph{{text("a\nb\n\nc")}}}},
        {{Quote{{text("\nq")}}}, "> q", {Quote{{text("q")}}}},
        {{Paragraph{{text("x ")}}}, "x", {Paragraph{{text("x")}}}},
        {{ListItem{ListKind::bullet, 0, {text("alpha ")}, false, 1, false, '-'}}, "- alpha",
         {ListItem{ListKind::bullet, 0, {text("alpha")}, false, 1, false, '-'}}},
        {{Paragraph{{text("alpha\n beta")}}}, "alpha\nbeta", {Paragraph{{text("alpha\nbeta")}}}},
        {{Paragraph{{text("a ", &Span::bold), text("\n"), text(" b", &Span::italic)}}}, "**a**\n*b*",
         {Paragraph{{text("a", &Span::bold), text("\n"), text("b", &Span::italic)}}}},
        {{Paragraph{{text(" ", &Span::bold), text("x")}}}, "x", {Paragraph{{text("x")}}}},
        // A line break before inline HTML stays one; before HTML that would begin a block it cannot.
        {{Paragraph{{text("shortcut\n"), text("<kbd>", &Span::rawMarkdown), text("ctrl"), text("</kbd>", &Span::rawMarkdown)}}},
         "shortcut\n<kbd>ctrl</kbd>"},
        {{Paragraph{{text("x\n"), text("<a id=\"b\"></a>", &Span::rawMarkdown), text("\ny")}}}, "x\n<a id=\"b\"></a>\ny"},
        {{Paragraph{{text("x\n"), text("<!-- c -->", &Span::rawMarkdown)}}}, "x&#10;<!-- c -->"},
        // Character references stay as typed; only a "&" that would start one is escaped.
        {{Paragraph{{text("a&amp;b &lt;b&gt; a &copy; b, AT&T & co")}}}, "a\\&amp;b \\&lt;b\\&gt; a \\&copy; b, AT&T & co"},
        // A heading's closing "#" and an image's "]".
        {{Heading{1, {text("x #")}}}, "# x \\#"},
        {{Heading{2, {text("#")}}}, "## \\#"},
        {{ImageBlock{"p.png", "a]b", false, false}}, "![a\\]b](p.png)"},
        // Line breaks in a cell or a heading are written as blanks, as the one line they must stay on.
        {{TableBlock{{{text("a\nb")}, {text("c\u2028d")}}, {{{text("|")}, {code}}}, {"", ""}}},
         "| a b | c d |\n| --- | --- |\n| \\| | `x` |",
         {TableBlock{{{text("a b")}, {text("c d")}}, {{{text("|")}, {code}}}, {"", ""}}}},
        // A cell's blanks at its ends are left out, as reading trims them (not written as references).
        {{TableBlock{{{text(" new")}, {text("a \u2028")}}, {{{text("  "), code}, {text(" b ", &Span::bold)}}}, {"", ""}}},
         "| new | a |\n| --- | --- |\n| `x` | **b** |",
         {TableBlock{{{text("new")}, {text("a")}}, {{{code}, {text("b", &Span::bold)}}}, {"", ""}}}},
        // Inline raw HTML read from the page goes back as written; typed text stays text.
        {{Paragraph{{text("<kbd>", &Span::rawMarkdown), text("K"), text("</kbd>", &Span::rawMarkdown), text(" <kbd>typed</kbd>")}}},
         "<kbd>K</kbd> \\<kbd\\>typed\\</kbd\\>"},
        // Marks whose delimiters would not open or close where they stand.
        {{Paragraph{{text("a"), text("(b)", &Span::bold)}}}, "&#97;**(b)**"},
        {{Paragraph{{text("a ", &Span::bold), text("b")}}}, "**a&#32;**&#98;"},
        {{Paragraph{{text("中文"), text("“引”", &Span::bold), text("中文")}}}, "中&#25991;**“引”**&#20013;文"},
        {{Paragraph{{text("a ", &Span::bold), Span{"b", false, true, true}, text(" c", &Span::bold)}}}, "**a _b_ c**"},
        {{Paragraph{{text("a", &Span::italic), text("b", &Span::bold)}}}, "*a*__b__"},
        // A nested item that could not interrupt its parent's text stands after a blank line, which makes
        // the parent's list loose.
        {{ListItem{ListKind::bullet, 0, {text("a")}, false, 1, false, '-'}, ListItem{ListKind::ordered, 1, {text("b")}, false, 3, false, '.'},
          ListItem{ListKind::bullet, 1, {}, false, 1, false, '-'}},
         "- a\n\n  3. b\n  - ",
         {ListItem{ListKind::bullet, 0, {text("a")}, false, 1, true, '-'}, ListItem{ListKind::ordered, 1, {text("b")}, false, 3, false, '.'},
          ListItem{ListKind::bullet, 1, {}, false, 1, false, '-'}}},
        // A list the writer made is written apart from the list beside it.
        {{ListItem{ListKind::bullet, 0, {text("a")}, false, 1, false, '-'}, ListItem{ListKind::bullet, 0, {text("b")}, false, 1}},
         "- a\n\n* b",
         {ListItem{ListKind::bullet, 0, {text("a")}, false, 1, false, '-'}, ListItem{ListKind::bullet, 0, {text("b")}, false, 1, false, '*'}}},
    };
    for (const auto& c : cases) {
        const QString written = serializeBlocks(c.blocks);
        EXPECT_EQ(written, c.written) << c.written.toStdString();
        EXPECT_EQ(describe(parseBlock(written)), describe(c.read.isEmpty() ? c.blocks : c.read)) << written.toStdString();
    }
}

TEST(SerializeBlocks, CorpusBlocksAreStableAfterOneRewrite)
{
    for (const QString& page : corpusTexts()) {
        for (const SourceBlock& block : splitBlocks(page).blocks) {
            if (block.kind != BlockKind::content)
                continue;
            const QString once = serializeBlocks(parseBlock(block.text));
            const QString twice = serializeBlocks(parseBlock(once));
            EXPECT_EQ(twice, once) << block.text.toStdString();
        }
    }
}

TEST(Blocks, NormalizePlainAndPercentDecoding)
{
    Span bold = text("b");
    bold.bold = true;
    const Spans spans = normalize({text("a"), text(""), text("c"), bold, bold});
    ASSERT_EQ(spans.size(), 2);
    EXPECT_EQ(spans[0].text, "ac");
    EXPECT_EQ(spans[1].text, "bb");
    EXPECT_EQ(plain(spans), "acbb");
    EXPECT_EQ(decodePercent("my%20pic%E4%B8%AD.png"), QString::fromUtf8("my pic中.png"));
    EXPECT_EQ(decodePercent("bad%FF%20x %41"), "bad%FF%20x A");
    EXPECT_EQ(bold.debugText(), "\"b\" bold");
}

TEST(SerializeBlocks, GeneratedDocumentsReadBackAsThemselves)
{
    // Seeded: a failure names its seed, and the same seed gives the same document.
    for (quint32 seed = 1; seed <= 3000; ++seed) {
        const QString failure = test::roundTripFailure(test::BlockGenerator(seed).document());
        ASSERT_TRUE(failure.isEmpty()) << "seed " << seed << "\n" << failure.toStdString();
    }
}
