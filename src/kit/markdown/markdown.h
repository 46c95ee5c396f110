#pragma once
// kit/markdown: a GitHub-flavoured Markdown parser whose inline phase can be extended.
//
// A Document parses lines (the caller splits the text at LF, CRLF or CR, see splitLines) into a tree of
// Nodes (node.h). The tree it gives:
//   - blocks: p; h1–h6 (ATX and setext); hr; blockquote; ul / ol (ol with "start" when the first number
//     is not 1; both with "data-marker": the bullet "-", "*" or "+", or the "." or ")" after the numbers,
//     which tells lists side by side apart); li, whose children are inline nodes in a tight list and p elements in a loose one; a task
//     item is li class="task-list-item" whose first child is input type="checkbox" (with checked="true"
//     when ticked), in a list with class="contains-task-list"; code is pre > code, with
//     class="language-<first word of the info string>" for fenced code, its text ending in "\n"; an HTML
//     block is one text node; tables are table > thead > tr > th and tbody > tr > td, aligned cells
//     carrying style="text-align: left;" (center, right). Link reference definitions resolve across the
//     whole document.
//   - inlines: text (escapes and character references resolved; a soft line break stays "\n"), code, em,
//     strong, del (one or two tildes), a (href, and title when the link has one), img (src, alt as plain
//     text, title when it has one, no children), br, and
//     autolinks (<…>, and GitHub's www., http(s):// and e-mail forms). Raw inline HTML is a text node
//     marked as HTML (Node::isHtml), kept apart from plain text and never searched for autolinks.
//   - adjacent text nodes of the same sort (plain or HTML) are merged.
//
// Extra inline syntaxes run before the built-in ones: at each position of inline text whose character is a
// syntax's start character, the syntaxes are tried in their order; the first whose pattern matches exactly
// there gets onMatch(), which adds nodes; parsing goes on after the match. Code blocks, code spans and HTML
// are never given to them.
//
// Parsing is a pure function: a Document is immutable after construction and may be used from several
// threads at once, provided its syntaxes are (those of this project hold only compiled patterns). Work is
// linear in the input, also on deep nesting and long runs of delimiters or brackets; containers nested
// deeper than 100 levels are not opened and stay text. Nothing here throws on any input.

#include "kit/markdown/node.h"

#include <QRegularExpression>
#include <QStringList>
#include <memory>

namespace velumo::kit::markdown {

class InlineParser;

// One extra inline syntax: a pattern, the character it starts with, and what it adds for a match.
class InlineSyntax {
public:
    // Where the closing text of a match stands: anywhere after its start; on the start's line (the match
    // holds no line feed); or on the line where the opening ends, that is where the first occurrence of
    // `openingEnd` from the start ends (line feeds stand only before it).
    enum class Closing { anywhere, onStartLine, onOpeningEndLine };

    // `pattern` is matched anchored at the start character's position; the caller compiles it once
    // (QRegularExpression shares its compiled form between copies). `closingText`, when not empty, is
    // text with which every match ends; where it does not stand as `closing` says, the pattern is not
    // tried. A pattern that looks ahead for its closing text would otherwise, at each of many unclosed
    // openers, scan the rest of the text or line.
    InlineSyntax(QRegularExpression pattern, QChar startCharacter, QString closingText = {},
                 Closing closing = Closing::anywhere, QString openingEnd = {});
    virtual ~InlineSyntax();

    const QRegularExpression& pattern() const { return m_pattern; }
    QChar startCharacter() const { return m_startCharacter; }
    const QString& closingText() const { return m_closingText; }
    Closing closing() const { return m_closing; }
    const QString& openingEnd() const { return m_openingEnd; }

    // Adds the nodes for `match` through `parser`. Answering false lets the parser try the next syntax and
    // then its own rules at that position, as if the pattern had not matched.
    virtual bool onMatch(InlineParser& parser, const QRegularExpressionMatch& match) const = 0;

private:
    QRegularExpression m_pattern;
    QChar m_startCharacter;
    QString m_closingText;
    Closing m_closing;
    QString m_openingEnd;
};

using InlineSyntaxPtr = std::shared_ptr<const InlineSyntax>;
using InlineSyntaxList = std::vector<InlineSyntaxPtr>;

// What an inline syntax sees of the parser while its onMatch runs.
class InlineParser {
public:
    // Appends a node to the current inline output.
    virtual void addNode(Node node) = 0;
    // Parses `text` as inline content with the same syntaxes and link references (a nested parse).
    virtual NodeList parseNested(const QString& text) const = 0;

protected:
    ~InlineParser() = default;
};

class Document {
public:
    // The GitHub-flavoured extension set is always on; `syntaxes` come before the built-in inline rules.
    explicit Document(InlineSyntaxList syntaxes = {});

    // Parses a page given as lines without their terminators.
    NodeList parseLines(const QStringList& lines) const;
    // Parses inline text alone (no blocks, no link reference definitions).
    NodeList parseInline(const QString& text) const;

    const InlineSyntaxList& syntaxes() const { return m_syntaxes; }

private:
    InlineSyntaxList m_syntaxes;
};

// Splits text into lines at LF, CRLF or CR. A final line terminator does not start an empty line.
QStringList splitLines(const QString& text);

// The character classes of the emphasis flanking rules, for writers that must predict how a delimiter run
// will read: Unicode white space (Zs, tab, line feed, form feed, carriage return) and Unicode punctuation
// (ASCII punctuation and the categories P* and S*). Both take a code point.
bool isFlankingWhitespace(char32_t c);
bool isFlankingPunctuation(char32_t c);

// Whether a line that begins with `line` opens an HTML block: of any kind where a block starts, and only of
// the kinds that may interrupt a paragraph (1–6: script, pre, style, textarea, comments, processing
// instructions, declarations, CDATA and the block-level tag names) where it would continue one.
bool opensHtmlBlock(QStringView line, bool interruptsParagraph);

} // namespace velumo::kit::markdown
