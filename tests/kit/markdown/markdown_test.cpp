// The tree that kit/markdown gives: its node shapes, extra inline syntaxes and nested parses, and inputs
// that would make a naive parser quadratic or recurse without bound.

#include "kit/markdown/markdown.h"
#include "support/markdown_dump.h"
#include "support/qt_print.h"

#include <thread>
#include <gtest/gtest.h>

using namespace velumo::kit::markdown;
using velumo::test::dumpTree;

namespace {

// Gives the blocks as one line of text, written tag[attributes](children) with text in quotes, so
// a whole tree is compared as a string.
QString parse(const QString& text, const InlineSyntaxList& syntaxes = {})
{
    return dumpTree(Document(syntaxes).parseLines(splitLines(text)));
}

// Counts nested elements only; text adds no level, so a paragraph holding an emphasis has depth 2
// and a list of bare text 0. It recurses once per level and so relies on the parser keeping trees
// shallow.
int depth(const NodeList& nodes)
{
    int deepest = 0;
    for (const Node& node : nodes)
        if (node.isElement())
            deepest = std::max(deepest, 1 + depth(node.children()));
    return deepest;
}

// "{{x}}" becomes a "var" element whose children are the nested parse of x.
class VarSyntax : public InlineSyntax {
public:
    // The lazy group stops at the first "}}", so "{{a}} {{b}}" gives two elements and not one. The
    // second argument is the character a match begins with.
    VarSyntax() : InlineSyntax(QRegularExpression(QStringLiteral("\\{\\{(.+?)\\}\\}")), QLatin1Char('{')) {}
    bool onMatch(InlineParser& parser, const QRegularExpressionMatch& match) const override
    {
        // The nested parse runs the extra syntaxes again, so a "[[q]]" inside the braces becomes
        // an element of its own.
        parser.addNode(Node::element(QStringLiteral("var"), {}, parser.parseNested(match.captured(1))));
        return true;
    }
};

// Claims "[" but declines every match, so the built-in link rule must still run.
class DecliningSyntax : public InlineSyntax {
public:
    DecliningSyntax() : InlineSyntax(QRegularExpression(QStringLiteral("\\[")), QLatin1Char('[')) {}
    // Returning false without adding a node leaves the text to the rules that come after.
    bool onMatch(InlineParser&, const QRegularExpressionMatch&) const override { return false; }
};

// "[[x]]" as a "wiki" element, to check that syntaxes run before the built-in brackets.
class BracketSyntax : public InlineSyntax {
public:
    // At least one character is needed between the brackets, and none may be a closing bracket.
    BracketSyntax() : InlineSyntax(QRegularExpression(QStringLiteral("\\[\\[([^\\]]+)\\]\\]")), QLatin1Char('[')) {}
    bool onMatch(InlineParser& parser, const QRegularExpressionMatch& match) const override
    {
        // The captured text is kept as an attribute and is not parsed, so this element has no
        // children.
        parser.addNode(Node::element(QStringLiteral("wiki"), {{QStringLiteral("t"), match.captured(1)}}));
        return true;
    }
};

} // namespace

// A tight list holds its text directly in the item, a loose one wraps it in paragraphs. A start
// number is given only when it is not 1: "3." yields start=3, "1." yields none. A table row that
// is too short is filled up with empty cells, and a table without rows has no tbody.
TEST(Markdown, BlockShapes)
{
    const struct {
        const char* markdown;
        const char* tree;
    } cases[] = {
        {"- a\n- b", "ul[data-marker=-](li(\"a\") li(\"b\"))"},
        {"- a\n\n- b", "ul[data-marker=-](li(p(\"a\")) li(p(\"b\")))"},
        // Lists side by side with other markers are lists of their own.
        {"* a\n+ b\n1) c", "ul[data-marker=*](li(\"a\")) ul[data-marker=+](li(\"b\")) ol[data-marker=)](li(\"c\"))"},
        // A tab stops at a multiple of four columns: "\t- b" is indented two columns past "a"'s text.
        {"- a\n\t- b", "ul[data-marker=-](li(\"a\" ul[data-marker=-](li(\"b\"))))"},
        {"- alpha\n\t2) gamma\n \t1. alpha", "ul[data-marker=-](li(\"alpha\n2) gamma\" ol[data-marker=.](li(\"alpha\"))))"},
        {"3. x\n4. y", "ol[start=3,data-marker=.](li(\"x\") li(\"y\"))"},
        {"1. x", "ol[data-marker=.](li(\"x\"))"},
        // A list marker holds at most nine digits; ten (even one past the largest int) are text.
        {"999999999. x", "ol[start=999999999,data-marker=.](li(\"x\"))"},
        {"2147483648. x", "p(\"2147483648. x\")"},
        {"0000000001) x", "p(\"0000000001) x\")"},
        {"- [ ] open\n- [x] done\n- plain",
         "ul[class=contains-task-list,data-marker=-](li[class=task-list-item](input[type=checkbox] \"open\") "
         "li[class=task-list-item](input[type=checkbox,checked=true] \"done\") li(\"plain\"))"},
        {"- [X] loose\n\n  more", "ul[class=contains-task-list,data-marker=-](li[class=task-list-item](input[type=checkbox,checked=true] "
                                  "p(\"loose\") p(\"more\")))"},
        {"```python  x=1\nprint()\n```", "pre(code[class=language-python](\"print()\n\"))"},
        {"```\n```", "pre(code)"},
        {"    code\n", "pre(code(\"code\n\"))"},
        {"<div>\n*x*\n</div>\n\npara", "\"<div>\n*x*\n</div>\" p(\"para\")"},
        {"| a | b |\n|:-:|--:|\n| 1 |", "table(thead(tr(th[style=text-align: center;](\"a\") th[style=text-align: right;](\"b\"))) "
                                        "tbody(tr(td[style=text-align: center;](\"1\") td[style=text-align: right;])))"},
        {"| a |\n| - |", "table(thead(tr(th(\"a\"))))"},
        {"Title\n===\n## Two ##", "h1(\"Title\") h2(\"Two\")"},
        {"> q\n\n---", "blockquote(p(\"q\")) hr"},
        {"[x]\n\n[X]: /u", "p(a[href=/u](\"x\"))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.tree)) << c.markdown;
}

TEST(Markdown, InlineShapes)
{
    const struct {
        const char* markdown;
        const char* tree;
    } cases[] = {
        {"a\nb", "p(\"a\nb\")"},
        {"a  \nb\\\nc", "p(\"a\" br \"b\" br \"c\")"},
        {"\\*x\\* &amp; &copy; &#x41;", "p(\"*x* & \xC2\xA9 A\")"},
        {"~~a~~ ~b~", "p(del(\"a\") \" \" del(\"b\"))"},
        {"![a *b*](p.png)", "p(img[src=p.png,alt=a b])"},
        {"<b>x</b> <a href=\"http://w.org\">", "p(html\"<b>\" \"x\" html\"</b>\" \" \" html\"<a href=\"http://w.org\">\")"},
        {"www.x.org, https://y.org/a_(b)) and z@w.org.",
         "p(a[href=http://www.x.org](\"www.x.org\") \", \" a[href=https://y.org/a_(b)](\"https://y.org/a_(b)\") "
         "\") and \" a[href=mailto:z@w.org](\"z@w.org\") \".\")"},
        {"`a  b` <https://e.org>", "p(code(\"a  b\") \" \" a[href=https://e.org](\"https://e.org\"))"},
        {"[a](<my pic.png>)", "p(a[href=my%20pic.png](\"a\"))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.tree)) << c.markdown;
}

TEST(Markdown, ExtraSyntaxesRunFirstAndNest)
{
    // The declining syntax stands before BracketSyntax and matches the same "[", so a refusal must
    // let the next syntax try as well as the built-in link rule.
    const InlineSyntaxList syntaxes{std::make_shared<DecliningSyntax>(), std::make_shared<BracketSyntax>(),
                                    std::make_shared<VarSyntax>()};
    // "[[p]]" falls to BracketSyntax, while "[l](u)" has no second bracket and reaches the
    // built-in link rule.
    EXPECT_EQ(parse(QStringLiteral("[[p]] [l](u) {{*e* [[q]]}}"), syntaxes),
              QStringLiteral("p(wiki[t=p] \" \" a[href=u](\"l\") \" \" var(em(\"e\") \" \" wiki[t=q]))"));
    // Code spans and code blocks never reach the syntaxes.
    EXPECT_EQ(parse(QStringLiteral("`[[p]]`\n\n    [[q]]"), syntaxes), QStringLiteral("p(code(\"[[p]]\")) pre(code(\"[[q]]\n\"))"));
    // An inline parse gives the bare nodes, with no paragraph around them.
    EXPECT_EQ(dumpTree(Document(syntaxes).parseInline(QStringLiteral("{{x}}"))), QStringLiteral("var(\"x\")"));
}

TEST(Markdown, SplitLines)
{
    // CRLF counts as one line end, a lone CR or LF as one too, and the end of the last line opens
    // no further line.
    EXPECT_EQ(splitLines(QStringLiteral("a\r\nb\rc\nd\n")), (QStringList{"a", "b", "c", "d"}));
    // The second line end closes an empty line, which is kept.
    EXPECT_EQ(splitLines(QStringLiteral("a\n\n")), (QStringList{"a", ""}));
}

// No time is measured: a parser that goes quadratic shows only as a test that takes very long.
TEST(Markdown, PathologicalInputsStayShallowAndFinish)
{
    const int n = 20000;
    // Nested blocks come first, then emphasis, brackets, links, code spans and HTML left open,
    // each repeated so often that looking ahead afresh from every opener would be costly.
    const QString inputs[] = {
        QString(n, QLatin1Char('>')) + QStringLiteral(" x"),
        QStringLiteral("- ").repeated(n) + QStringLiteral("x"),
        QStringLiteral("*a ").repeated(n) + QStringLiteral("b") + QStringLiteral(" a*").repeated(n),
        QStringLiteral("*_").repeated(n) + QStringLiteral("x") + QStringLiteral("_*").repeated(n),
        QString(n, QLatin1Char('[')) + QStringLiteral("x") + QString(n, QLatin1Char(']')),
        QStringLiteral("[a](b ").repeated(n),
        QStringLiteral("`").repeated(n) + QStringLiteral("x ") + QStringLiteral("``a").repeated(n),
        QStringLiteral("<a href=\"").repeated(n),
        QStringLiteral("<!-- ").repeated(n),
        QStringLiteral("![[").repeated(n),
        QStringLiteral("a**b").repeated(n),
    };
    for (const QString& input : inputs) {
        const NodeList nodes = Document().parseLines(splitLines(input));
        // Without a limit the first input alone would nest 20000 quotes, and walking such a tree
        // by recursion, as depth does, could exhaust the stack.
        EXPECT_LE(depth(nodes), 140) << input.left(20).toStdString();
    }
}

// One document, with the syntax object it shares, must serve several parses at once; VarSyntax can
// be shared because onMatch is const and keeps no state.
TEST(Markdown, ParsesConcurrently)
{
    const Document document{{std::make_shared<VarSyntax>()}};
    const QString text = QStringLiteral("# T\n\n- *a* {{b}}\n- [c](d)\n");
    // Computed before a thread starts, so the reference comes from a parse that nothing else runs
    // beside.
    const QString expected = dumpTree(document.parseLines(splitLines(text)));
    // Sized in full up front: the threads hold references to the elements, which a growing vector
    // would move.
    std::vector<QString> results(8);
    std::vector<std::thread> threads;
    for (QString& result : results)
        threads.emplace_back([&] {
            // Repeating the parse makes the threads overlap for longer, 400 parses in all; only
            // the last result of each thread is kept and compared.
            for (int i = 0; i < 50; ++i)
                result = dumpTree(document.parseLines(splitLines(text)));
        });
    // Joining comes before the results are read, so that no thread is still writing them, and
    // before the vector is destroyed, as a std::thread destroyed while joinable ends the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const QString& result : results)
        EXPECT_EQ(result, expected);
}
