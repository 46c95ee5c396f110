/*
 * Checks how code languages are matched to grammars and how the grammars' formats become the
 * scopes that carry colours. Every scope gets a colour that encodes its place in kScopes, so a
 * highlighted line can be turned back into readable "text=scope" pairs. Lines are fed one by one,
 * each with the state the line before it returned, and only the last line's scopes are compared.
 */
#include "kit/highlight/syntax_highlight.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace velumo::kit;
using velumo::kit::codeedit::LineHighlighter;

namespace {

// Each scope drawn in its own colour: red channel = the scope's number in the list.
const QStringList kScopes = {"section", "emphasis", "strong", "link", "code", "attr", "string", "number",
                             "keyword", "comment", "literal", "name", "tag", "bullet", "title.function"};

highlight::ScopeFormats scopeFormats()
{
    highlight::ScopeFormats formats;
    for (int i = 0; i < kScopes.size(); ++i) {
        QTextCharFormat format;
        // Counting from 1 leaves red 0 free for a format without a colour: "section" is red 1,
        // "emphasis" red 2.
        format.setForeground(QColor(i + 1, 0, 0));
        formats.insert(kScopes.at(i), format);
    }
    return formats;
}

// The scopes over a line's text, as "text=scope" pairs in order.
QStringList scopesOf(const QVector<QTextLayout::FormatRange>& formats, const QString& line)
{
    QStringList parts;
    for (const QTextLayout::FormatRange& range : formats) {
        // Undoes the numbering of scopeFormats. Red 0 gives index -1, for which value() returns an
        // empty string, so an uncoloured range shows as "text=" instead of failing.
        const int index = range.format.foreground().color().red() - 1;
        parts.append(line.mid(range.start, range.length) + QLatin1Char('=') + kScopes.value(index));
    }
    return parts;
}

// Highlights the lines one after the other; answers the scopes of the last one.
QStringList highlightLines(const QString& language, const QStringList& lines)
{
    // The language must be one with a grammar, as the factory returns null for others, and lines
    // must not be empty because last() is read below.
    auto highlighter = highlight::makeLineHighlighter(language, scopeFormats());
    // A null state stands for the start of the text.
    LineHighlighter::StatePtr state;
    QVector<QTextLayout::FormatRange> formats;
    for (const QString& line : lines)
        state = highlighter->highlightLine(QStringView(line), state, formats);
    return scopesOf(formats, lines.last());
}

} // namespace

TEST(SyntaxHighlight, LanguagesMapToGrammars)
{
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"json", "JSON"},       {"xml", "XML"},          {"markdown", "Markdown"}, {"yaml", "YAML"},
        {"ini", "INI Files"},   {"cpp", "C++"},          {"javascript", "JavaScript"}, {"bash", "Bash"},
        {"html", std::nullopt}, {"applescript", std::nullopt}, {"klingon", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [language, grammar] : cases)
        EXPECT_EQ(highlight::grammarName(language), grammar) << language;
    // Every language offered as known must have a grammar, so a name added to one side alone fails
    // here.
    for (const QString& language : highlight::knownLanguages())
        EXPECT_TRUE(highlight::grammarName(language)) << qPrintable(language) << " has no grammar here";
    EXPECT_EQ(highlight::makeLineHighlighter("klingon", scopeFormats()), nullptr);
}

TEST(SyntaxHighlight, FormatsMapToScopesWithTheGrammarsOverrides)
{
    EXPECT_EQ(highlightLines("markdown", {"# Title"}), QStringList({"# Title=section"}));
    EXPECT_EQ(highlightLines("markdown", {"Some *em*, **strong** and [a](http://x)"}),
              QStringList({"*em*=emphasis", "**strong**=strong", "[a](http://x)=link"}));
    EXPECT_EQ(highlightLines("json", {R"({"key": 12, "on": true})"}),
              QStringList({R"("key"=attr)", "12=number", R"("on"=attr)", "true=literal"}));
    // The range " href=" includes the equals sign, which is why its pair reads " href==attr": the
    // second sign is the separator from scopesOf.
    EXPECT_EQ(highlightLines("xml", {R"(<a href="x">t</a>)"}),
              QStringList({"<=tag", "a=name", " href==attr", R"("x"=string)", ">=tag", "</=tag", "a=name", ">=tag"}));
    EXPECT_EQ(highlightLines("yaml", {"name: value"}).value(0), "name=attr");
    EXPECT_EQ(highlight::scopeOf("C++", "Keyword", 1), "keyword");
    EXPECT_EQ(highlight::scopeOf("Markdown", "Header H2", 2), "section");
}

TEST(SyntaxHighlight, StateCarriesFromLineToLine)
{
    // Inside a block comment and inside a fence, a line is highlighted by what came before it.
    EXPECT_EQ(highlightLines("cpp", {"/* open", "still comment"}), QStringList({"still comment=comment"}));
    // A line comment must end with its line, so the next line is code again.
    EXPECT_EQ(highlightLines("cpp", {"// done", "return x;"}).value(0), "return=keyword");
    EXPECT_EQ(highlightLines("markdown", {"```", "# not a heading"}).value(0), "# not a heading=code");
}
