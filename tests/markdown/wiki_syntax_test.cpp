/*
 * Runs small Markdown snippets through the HTML and wiki inline syntaxes and compares a text dump
 * of the node tree with the expected one. The helpers for embed addresses, link targets, colour
 * names, scales and style tags are called directly. The tests share no state beyond the parse()
 * helper.
 */
#include "markdown/css_colors.h"
#include "markdown/style_syntax.h"
#include "markdown/wiki_syntax.h"
#include "support/markdown_dump.h"

#include <QColor>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::kit::markdown;
using velumo::test::dumpTree;

namespace {

// Gives a std::string so that EXPECT_EQ compares its characters with the const char* of a case.
std::string parse(const QString& text)
{
    InlineSyntaxList syntaxes = htmlInlineSyntaxes();
    for (const auto& syntax : wikiInlineSyntaxes())
        syntaxes.push_back(syntax);
    return dumpTree(Document(syntaxes).parseLines(splitLines(text))).toStdString();
}

} // namespace

TEST(WikiSyntax, LinksAndEmbeds)
{
    // The target is trimmed and ends at the first pipe, so a|b|c gives target a and text b|c; an
    // empty alias falls back to the target. An escaped pipe divides too, as a table cell needs. A
    // blank target, another backslash or a line break leaves plain text.
    const struct {
        const char* markdown;
        const char* tree;
    } cases[] = {
        {"[[Page]]", "p(wikilink[target=Page](\"Page\"))"},
        {"[[ Page | Shown ]]", "p(wikilink[target=Page](\"Shown\"))"},
        {"[[Page\\|Shown]]", "p(wikilink[target=Page](\"Shown\"))"},
        {"[[Page|]]", "p(wikilink[target=Page](\"Page\"))"},
        {"[[a|b|c]]", "p(wikilink[target=a](\"b|c\"))"},
        {"[[ ]] [[a\\b]]", "p(\"[[ ]] [[a\\b]]\")"},
        {"[[a\nb]]", "p(\"[[a\nb]]\")"},
        {"![[My Pic.png|A pic]]", "p(img[src=velumo-embed:My%20Pic.png,alt=A pic])"},
        {"| a |\n| - |\n| [[P\\|x]] |", "table(thead(tr(th(\"a\"))) tbody(tr(td(wikilink[target=P](\"x\")))))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.markdown)), c.tree) << c.markdown;
}

TEST(WikiSyntax, EmbedUri)
{
    // Blanks, # and ? are percent-encoded, while slashes stay. An escape already present is not
    // encoded twice: 50%25 keeps its %25. Dot segments are resolved, so b/.. drops out of the last
    // path.
    const struct {
        const char* target;
        const char* uri;
    } cases[] = {
        {"My Pic.png", "velumo-embed:My%20Pic.png"},
        {"a/b c/\xE5\x9B\xBE.png", "velumo-embed:a/b%20c/%E5%9B%BE.png"},
        {"50%25 #1?.png", "velumo-embed:50%25%20%231%3F.png"},
        {"a/./b/../c.png", "velumo-embed:a/c.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(embedUri(QString::fromUtf8(c.target)).toStdString(), c.uri) << c.target;
    EXPECT_EQ(embedTarget("velumo-embed:My%20Pic.png"), "My Pic.png");
    EXPECT_EQ(embedTarget("velumo-embed:a/%E5%9B%BE.png"), QString::fromUtf8("a/\xE5\x9B\xBE.png"));
    // Escapes that are not UTF-8 keep the text as written.
    EXPECT_EQ(embedTarget("velumo-embed:%FF%FE.png"), "%FF%FE.png");
}

TEST(WikiSyntax, LinkTargets)
{
    // Targets come in document order with repeats kept; embeds count, links in code spans do not.
    EXPECT_EQ(extractLinkTargets("[[a]] `[[b]]` ![[c.png]]\n\n[[a]]"), (QStringList{"a", "c.png", "a"}));
    // The closing fence must be recognised despite its carriage return, or the link after it would
    // be lost as code.
    EXPECT_EQ(extractLinkTargets("```\r\n[[in code]]\r\n```\r\n[[after]] ![x](velumo-embed:d%20e.png)\r\n\r\n<div>\r\n[[html]]\r\n</div>"),
              (QStringList{"after", "d e.png"}));
}

TEST(StyleSyntax, Spans)
{
    // Hex colours are lower-cased but not expanded, and a size nests inside the colour. With no
    // usable style the whole element stays literal text, inner emphasis included. Content with a
    // line break keeps its tags as raw HTML.
    const struct {
        const char* markdown;
        const char* tree;
    } cases[] = {
        {"<span style=\"color:#FF0000\">x</span>", "p(color:#ff0000(\"x\"))"},
        {"<span style=\"color:#f00;font-size:1.5em\">**b**</span>", "p(color:#f00(size:1.5(strong(\"b\"))))"},
        {"<span style=\"font-size:2.0em\">x</span> <span style=\"font-size:.5em\">y</span>",
         "p(size:2(\"x\") \" \" size:0.5(\"y\"))"},
        {"<span style=\"background-color: #abc\">x</span>", "p(color:#abc(\"x\"))"},
        {"<span style=\"font-weight:bold\">*x*</span>", "p(\"<span style=\"font-weight:bold\">*x*</span>\")"},
        // CSS colour names are colours; other words are not.
        {"<span style=\"color: RebeccaPurple;\">x</span>", "p(color:#663399(\"x\"))"},
        {"<span style=\"color:reddish\">x</span>", "p(\"<span style=\"color:reddish\">x</span>\")"},
        {"<span style=\"color:#ff00\">x</span>", "p(\"<span style=\"color:#ff00\">x</span>\")"},
        {"<span style=\"color:#ff000000\">x</span>", "p(\"<span style=\"color:#ff000000\">x</span>\")"},
        {"<span style=\"color:#f00\">a\nb</span>", "p(html\"<span style=\"color:#f00\">\" \"a\nb\" html\"</span>\")"},
        {"<u>a [[P]]</u> <u>x\ny</u>", "p(u(\"a \" wikilink[target=P](\"P\")) \" \" html\"<u>\" \"x\ny\" html\"</u>\")"},
        // A size too large for a number counts as none.
        {"<span style=\"font-size:1" "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0em;color:#abc\">x</span>", "p(color:#abc(\"x\"))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.markdown)), c.tree) << c.markdown;
}

// Qt knows the SVG colour names, which CSS took over (all but rebeccapurple).
TEST(StyleSyntax, ColourNamesAreThoseOfCss)
{
    int known = 0;
    for (const QString& name : QColor::colorNames()) {
        // Skipped because name() leaves out alpha and would report plain black.
        if (name == QLatin1String("transparent"))
            continue;
        ++known;
        EXPECT_EQ(cssColorHex(name.toUpper()), QColor(name).name()) << name.toStdString();
    }
    // Keeps the loop from passing on an empty list of names.
    EXPECT_EQ(known, 147);
    EXPECT_EQ(cssColorHex(QStringLiteral("rebeccapurple")), QStringLiteral("#663399"));
    EXPECT_EQ(cssColorHex(QStringLiteral("reddish")), std::nullopt);
}

TEST(StyleSyntax, FormatScaleAndStyleTags)
{
    // The digits suffice to read back the same double, hence the long form of 0.1 + 0.2. Exponents
    // appear at 1e21 and 1e-7, not yet at 0.000001.
    const struct {
        double scale;
        const char* text;
    } cases[] = {{2, "2"}, {1.5, "1.5"}, {0.85, "0.85"}, {0.1 + 0.2, "0.30000000000000004"}, {1e21, "1e+21"},
                 {1e-7, "1e-7"}, {0.000001, "0.000001"}, {-3, "-3"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatScale(c.scale).toStdString(), c.text);

    InlineSyntaxList syntaxes = htmlInlineSyntaxes();
    const NodeList nodes = Document(syntaxes).parseLines(splitLines(
        "<span style=\"color:#f00\">a</span>\n\n- <span style=\"font-size:2em\">b</span> <span style=\"color:#f00\">c</span>"));
    // The repeated colour is listed once, and tags inside list items are found too.
    EXPECT_EQ(collectStyleTags(nodes), (QStringList{"color:#f00", "size:2"}));
}
