// Document: runs the block phase, then turns the block tree into nodes, parsing inline content with the
// document's syntaxes and link references.

#include "kit/markdown/markdown.h"

#include "kit/markdown/block_parser_p.h"
#include "kit/markdown/chars_p.h"
#include "kit/markdown/html_scan_p.h"
#include "kit/markdown/inline_parser_p.h"

namespace velumo::kit::markdown {

namespace {

// Replaces NUL and lone surrogates with U+FFFD, so that the text is valid UTF-16 for the pattern engine.
QString sanitized(const QString& text)
{
    // Each replacement is one unit for one unit, so the length taken below stays right. A valid
    // surrogate pair is skipped as a whole; otherwise its second half would be taken for a lone
    // surrogate.
    QString out = text;
    const int n = out.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.unicode() == 0 || c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// Both loops stop when start meets end, so text of nothing but blanks gives an empty string. Other
// white space, such as a no-break space, is kept.
QString trimSpaces(const QString& text)
{
    int start = 0;
    int end = text.size();
    while (start < end && (text.at(start) == QLatin1Char(' ') || text.at(start) == QLatin1Char('\t')
                           || text.at(start) == QLatin1Char('\n')))
        ++start;
    while (end > start && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')
                           || text.at(end - 1) == QLatin1Char('\n')))
        --end;
    return text.mid(start, end - start);
}

// Indexed by the numeric value of TableAlign in table(), so the order here has to follow that
// enum: none, left, center, right.
const QString kAlignStyles[] = {QString(), QStringLiteral("text-align: left;"), QStringLiteral("text-align: center;"),
                                QStringLiteral("text-align: right;")};

// Walks the block tree recursively and appends the nodes of each block to an output list.
// Containers call back into append() through children() or list(), and leaf text goes through
// inlines() with the one shared context.
class TreeBuilder {
public:
    TreeBuilder(const InlineSyntaxList& syntaxes, const ReferenceMap& references)
        : m_context{syntaxes, references}
    {
    }

    // Block quotes and the document use the default for `tight`, so a quote inside a tight list
    // still gets its paragraphs wrapped in p.
    NodeList children(const Block& block, bool tight = false)
    {
        NodeList out;
        for (const auto& child : block.children)
            append(*child, tight, out);
        return out;
    }

private:
    NodeList inlines(const QString& raw) { return parseInlines(trimSpaces(raw), m_context); }

    void append(const Block& block, bool tight, NodeList& out)
    {
        switch (block.type) {
        case BlockType::paragraph:
            // In a tight list the inline nodes go straight into the li, without a p around them.
            // The flag changes nothing for the other block types.
            if (tight) {
                for (Node& node : inlines(block.content))
                    out.push_back(std::move(node));
            } else {
                out.push_back(Node::element(QStringLiteral("p"), {}, inlines(block.content)));
            }
            break;
        case BlockType::heading:
            out.push_back(Node::element(QStringLiteral("h") + QString::number(block.level), {}, inlines(block.content)));
            break;
        case BlockType::thematicBreak:
            out.push_back(Node::element(QStringLiteral("hr")));
            break;
        case BlockType::blockQuote:
            out.push_back(Node::element(QStringLiteral("blockquote"), {}, children(block)));
            break;
        case BlockType::list:
            out.push_back(list(block));
            break;
        case BlockType::codeBlock: {
            Attributes attributes;
            // Takes the first word of the info string, skipping leading spaces: "cpp numbered"
            // gives the class "language-cpp". Without a word, no class is set.
            const QString language = block.info.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
            if (!language.isEmpty())
                attributes.append({QStringLiteral("class"), QStringLiteral("language-") + language});
            NodeList text;
            // An empty code block gets a code element with no child instead of an empty text node.
            if (!block.content.isEmpty())
                text.push_back(Node::text(block.content));
            out.push_back(Node::element(QStringLiteral("pre"), {},
                                        {Node::element(QStringLiteral("code"), attributes, std::move(text))}));
            break;
        }
        case BlockType::htmlBlock: {
            QString html = block.content;
            // Drops one final line feed at most, so blank lines before it survive. The block's
            // source becomes a single text node and is not parsed into elements.
            if (html.endsWith(QLatin1Char('\n')))
                html.chop(1);
            out.push_back(Node::text(html));
            break;
        }
        case BlockType::table:
            out.push_back(table(block));
            break;
        // Produce nothing here: the document is entered through children(), and items are handled
        // by list(), which needs their list's marker and tightness.
        case BlockType::document:
        case BlockType::item:
            break;
        }
    }

    Node list(const Block& block)
    {
        Attributes attributes;
        // A start of 1 is what an ol has by default, so the attribute is written just for other
        // numbers.
        if (block.ordered && block.start != 1)
            attributes.append({QStringLiteral("start"), QString::number(block.start)});
        attributes.append({QStringLiteral("data-marker"), QString(block.marker)});
        NodeList items;
        bool anyTask = false;
        for (const auto& item : block.children) {
            Attributes itemAttributes;
            NodeList content;
            // lastChild() serves as the test for an empty item, on which front() would be
            // undefined.
            const Block* first = item->lastChild() ? item->children.front().get() : nullptr;
            bool checked = false;
            if (first && first->type == BlockType::paragraph && isTaskMarker(first->content, checked)) {
                anyTask = true;
                itemAttributes.append({QStringLiteral("class"), QStringLiteral("task-list-item")});
                Attributes input{{QStringLiteral("type"), QStringLiteral("checkbox")}};
                if (checked)
                    input.append({QStringLiteral("checked"), QStringLiteral("true")});
                content.push_back(Node::element(QStringLiteral("input"), input));
                // The text after the marker is put into a temporary paragraph, so that append()
                // treats it like any other, with or without a p. For "[x] done" the remainder is "
                // done", whose space inlines() trims; for a bare "[x]" no paragraph is added.
                Block rest;
                rest.type = BlockType::paragraph;
                rest.content = first->content.mid(3);
                if (!trimSpaces(rest.content).isEmpty())
                    append(rest, block.tight, content);
                // Starts at 1 because the first child has already been written as checkbox and
                // remainder.
                for (size_t i = 1; i < item->children.size(); ++i)
                    append(*item->children[i], block.tight, content);
            } else {
                for (const auto& child : item->children)
                    append(*child, block.tight, content);
            }
            items.push_back(Node::element(QStringLiteral("li"), itemAttributes, std::move(content)));
        }
        // Known only after all items have been seen, hence the prepend, which puts the class
        // before the attributes set above.
        if (anyTask)
            attributes.prepend({QStringLiteral("class"), QStringLiteral("contains-task-list")});
        return Node::element(block.ordered ? QStringLiteral("ol") : QStringLiteral("ul"), attributes, std::move(items));
    }

    // "[ ]", "[x]" or "[X]" followed by white space or the end, at the start of an item's first paragraph.
    static bool isTaskMarker(const QString& content, bool& checked)
    {
        // The length test has to come first, as at(2) needs three characters. "[x]" and "[ ] a"
        // pass, while "[x]a" and "[]" do not. `checked` is written just on success, so the caller
        // has to initialise it.
        if (content.size() < 3 || content.at(0) != QLatin1Char('[') || content.at(2) != QLatin1Char(']'))
            return false;
        const QChar mark = content.at(1);
        if (mark != QLatin1Char(' ') && mark != QLatin1Char('x') && mark != QLatin1Char('X'))
            return false;
        if (content.size() > 3 && content.at(3) != QLatin1Char(' ') && content.at(3) != QLatin1Char('\t')
            && content.at(3) != QLatin1Char('\n'))
            return false;
        checked = mark != QLatin1Char(' ');
        return true;
    }

    // The number of columns comes from the alignments, not from the rows: with three columns, a
    // row of two cells gets an empty third one, and a fourth cell is dropped. The block needs at
    // least one row, since the first is taken as the header without a test.
    Node table(const Block& block)
    {
        const int columns = static_cast<int>(block.aligns.size());
        auto row = [&](const QStringList& cells, const QString& cellTag) {
            NodeList out;
            for (int i = 0; i < columns; ++i) {
                Attributes attributes;
                const QString& style = kAlignStyles[static_cast<int>(block.aligns[i])];
                if (!style.isEmpty())
                    attributes.append({QStringLiteral("style"), style});
                out.push_back(Node::element(cellTag, attributes, i < cells.size() ? inlines(cells.at(i)) : NodeList()));
            }
            return Node::element(QStringLiteral("tr"), {}, std::move(out));
        };
        NodeList sections;
        sections.push_back(Node::element(QStringLiteral("thead"), {}, {row(block.rows.front(), QStringLiteral("th"))}));
        // A table with a header alone gets no tbody.
        if (block.rows.size() > 1) {
            NodeList body;
            for (size_t i = 1; i < block.rows.size(); ++i)
                body.push_back(row(block.rows[i], QStringLiteral("td")));
            sections.push_back(Node::element(QStringLiteral("tbody"), {}, std::move(body)));
        }
        return Node::element(QStringLiteral("table"), {}, std::move(sections));
    }

    // Used for every inline parse of the tree, so headings, paragraphs and table cells see the
    // same syntaxes and link definitions.
    InlineContext m_context;
};

} // namespace

InlineSyntax::InlineSyntax(QRegularExpression pattern, QChar startCharacter, QString closingText, Closing closing,
                           QString openingEnd)
    : m_pattern(std::move(pattern)), m_startCharacter(startCharacter), m_closingText(std::move(closingText)),
      m_closing(closing), m_openingEnd(std::move(openingEnd))
{
}

InlineSyntax::~InlineSyntax() = default;

Document::Document(InlineSyntaxList syntaxes) : m_syntaxes(std::move(syntaxes)) {}

// The state of a parse lives in local variables, so calls do not influence each other through the
// document.
NodeList Document::parseLines(const QStringList& lines) const
{
    QStringList clean;
    clean.reserve(lines.size());
    for (const QString& line : lines)
        clean << sanitized(line);
    // Filled by parseBlocks() before any inline text is parsed, which is why a link may use a
    // definition that comes later in the text.
    ReferenceMap references;
    const std::unique_ptr<Block> root = parseBlocks(clean, references);
    return TreeBuilder(m_syntaxes, references).children(*root);
}

// Skips the block phase: a leading "#" or "-" has no block meaning here, and with an empty
// reference map there are no link definitions to resolve against.
NodeList Document::parseInline(const QString& text) const
{
    const ReferenceMap none;
    return parseInlines(trimSpaces(sanitized(text)), InlineContext{m_syntaxes, none});
}

// Accepts LF, CR and CR LF, also mixed. "a\r\nb\n" gives "a" and "b", as a terminator at the end
// adds no empty line, while "a\n\nb" keeps the empty line between. Empty text gives an empty list.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    const int n = text.size();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines << text.mid(start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// Takes a whole code point, so a caller working on UTF-16 has to join surrogate pairs first.
bool isFlankingWhitespace(char32_t c)
{
    return isUnicodeWhitespace(c);
}

bool isFlankingPunctuation(char32_t c)
{
    return isPunctuation(c);
}

// The flag is passed on negated, and a positive result counts as an opening.
bool opensHtmlBlock(QStringView line, bool interruptsParagraph)
{
    return htmlBlockStart(line, 0, !interruptsParagraph) > 0;
}

} // namespace velumo::kit::markdown
