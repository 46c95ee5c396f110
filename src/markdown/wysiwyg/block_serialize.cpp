// Writing blocks and spans as Markdown (serializeBlocks, serializeInline).

#include "markdown/wysiwyg/blocks.h"
#include "markdown/wysiwyg/blocks_p.h"

#include "kit/text/text.h"
#include "markdown/style_syntax.h"

#include <QHash>
#include <QRegularExpression>

namespace velumo {

namespace {

const QChar kLineSeparator(0x2028);

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && std::ispunct(c.unicode());
}

// Escapes the characters that would start Markdown syntax. A backslash is doubled where it would
// otherwise escape the character after it (punctuation, or whatever the next piece starts with).
QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '\\':
            out += (i + 1 == text.size() || isAsciiPunctuation(text.at(i + 1))) ? QStringLiteral("\\\\")
                                                                                 : QStringLiteral("\\");
            break;
        case '*':
        case '_':
        case '`':
        case '[':
        case ']':
        case '<':
        case '>':
        case '~':
            out += QLatin1Char('\\');
            out += c;
            break;
        default:
            out += c;
        }
    }
    out.replace(kLineSeparator, QStringLiteral("  \n"));
    return out;
}

int longestBacktickRun(const QString& text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        run = c == QLatin1Char('`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A code span whose delimiter is longer than any backtick run inside it.
QString codeSpan(const QString& text)
{
    const QString fence(longestBacktickRun(text) + 1, QLatin1Char('`'));
    const bool pad = text.startsWith(QLatin1Char('`')) || text.endsWith(QLatin1Char('`'));
    const QString inner = pad ? QLatin1Char(' ') + text + QLatin1Char(' ') : text;
    return fence + inner + fence;
}

// A fence longer than any backtick run that starts a line of the code.
QString codeFence(const QString& code)
{
    int longest = 0;
    for (const QString& line : code.split(QLatin1Char('\n'))) {
        int start = 0;
        while (start < line.size() && kit::isBlank(line.at(start).unicode()))
            ++start;
        int run = 0;
        while (start + run < line.size() && line.at(start + run) == QLatin1Char('`'))
            ++run;
        longest = std::max(longest, run);
    }
    return QString(std::max(3, longest + 1), QLatin1Char('`'));
}

QString serializeSpan(const Span& span)
{
    if (span.wikiTarget) {
        if (span.text == *span.wikiTarget)
            return QStringLiteral("[[") + *span.wikiTarget + QStringLiteral("]]");
        return QStringLiteral("[[") + *span.wikiTarget + QLatin1Char('|') + span.text + QStringLiteral("]]");
    }
    if (span.rawMarkdown)
        return span.text;
    QString out = span.code ? codeSpan(span.text) : escapeText(span.text);
    if (span.href)
        out = QLatin1Char('[') + out + QStringLiteral("](") + markdownDestination(*span.href) + QLatin1Char(')');
    if (span.strike)
        out = QStringLiteral("~~") + out + QStringLiteral("~~");
    if (span.italic)
        out = QLatin1Char('*') + out + QLatin1Char('*');
    if (span.bold)
        out = QStringLiteral("**") + out + QStringLiteral("**");
    if (span.underline)
        out = QStringLiteral("<u>") + out + QStringLiteral("</u>");
    if (span.color || span.size) {
        QStringList parts;
        if (span.color)
            parts.append(QStringLiteral("color:") + *span.color);
        if (span.size)
            parts.append(QStringLiteral("font-size:") + formatScale(*span.size) + QStringLiteral("em"));
        out = QStringLiteral("<span style=\"") + parts.join(QLatin1Char(';')) + QStringLiteral("\">") + out
            + QStringLiteral("</span>");
    }
    return out;
}

QString serializeTable(const TableBlock& table)
{
    const auto line = [](const QList<Spans>& cells) -> QString {
        QStringList texts;
        for (const Spans& cell : cells) {
            // A "|" would end the cell; the escaped form reads back as the character (also in code).
            texts.append(serializeInline(cell).replace(QLatin1Char('|'), QStringLiteral("\\|")));
        }
        return QStringLiteral("| ") + texts.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    QStringList separators;
    for (int i = 0; i < table.header.size(); ++i) {
        const QString align = i < table.aligns.size() ? table.aligns[i] : QString();
        separators.append(align == QLatin1String("left")     ? QStringLiteral(":---")
                              : align == QLatin1String("center") ? QStringLiteral(":---:")
                              : align == QLatin1String("right")  ? QStringLiteral("---:")
                                                                 : QStringLiteral("---"));
    }
    QStringList lines{line(table.header),
                      QStringLiteral("| ") + separators.join(QStringLiteral(" | ")) + QStringLiteral(" |")};
    for (const auto& row : table.rows)
        lines.append(line(row));
    return lines.join(QLatin1Char('\n'));
}

// A heading is one line: its line breaks become blanks.
Spans headingSpans(Spans spans)
{
    for (Span& span : spans) {
        if (span.rawMarkdown || span.wikiTarget)
            continue;
        span.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        span.text.replace(kLineSeparator, QLatin1Char(' '));
    }
    return spans;
}

class Writer {
public:
    QString write(const Block& block)
    {
        if (!std::holds_alternative<ListItem>(block))
            m_numbers.clear();
        if (const auto* paragraph = std::get_if<Paragraph>(&block))
            return serializeInline(paragraph->spans);
        if (const auto* heading = std::get_if<Heading>(&block))
            return QString(heading->level, QLatin1Char('#')) + QLatin1Char(' ')
                + serializeInline(headingSpans(heading->spans));
        if (const auto* raw = std::get_if<RawBlock>(&block))
            return raw->source;
        if (const auto* image = std::get_if<ImageBlock>(&block)) {
            if (image->source.startsWith(QLatin1String("[[")))
                return QLatin1Char('!') + image->source;
            return QStringLiteral("![") + image->alt + QStringLiteral("](") + markdownDestination(image->source)
                + QLatin1Char(')');
        }
        if (std::holds_alternative<Rule>(block))
            return QStringLiteral("---");
        if (const auto* table = std::get_if<TableBlock>(&block))
            return serializeTable(*table);
        if (const auto* code = std::get_if<CodeBlock>(&block)) {
            const QString fence = codeFence(code->text);
            return fence + code->language + QLatin1Char('\n') + code->text + QLatin1Char('\n') + fence;
        }
        if (const auto* quote = std::get_if<Quote>(&block))
            return QStringLiteral("> ") + serializeInline(quote->spans).replace(QLatin1Char('\n'), QStringLiteral("\n> "));
        return writeItem(std::get<ListItem>(block));
    }

private:
    QString writeItem(const ListItem& item)
    {
        const int depth = item.indent;
        for (auto it = m_numbers.begin(); it != m_numbers.end();)
            it = it.key() > depth ? m_numbers.erase(it) : std::next(it);
        const int number = m_numbers.contains(depth) ? m_numbers.value(depth) + 1 : item.number;
        m_numbers.insert(depth, number);

        const QString marker = item.kind == ListKind::task
            ? (item.checked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] "))
            : item.kind == ListKind::ordered ? QString::number(number) + QStringLiteral(". ")
                                             : QStringLiteral("- ");
        for (auto it = m_columns.begin(); it != m_columns.end();)
            it = it.key() >= depth ? m_columns.erase(it) : std::next(it);
        const int lead = depth == 0 ? 0 : m_columns.value(depth - 1, 2 * depth);
        // A task item's text starts after "- ": "[ ] " is part of it. Nesting deeper than that column
        // by four or more would turn the nested items into indented code.
        const int column = lead + (item.kind == ListKind::task ? 2 : int(marker.size()));
        m_columns.insert(depth, column);

        QString text = serializeInline(item.spans);
        text.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(column, QLatin1Char(' ')));
        return QString(lead, QLatin1Char(' ')) + marker + text;
    }

    QHash<int, int> m_numbers;
    QHash<int, int> m_columns;
};

} // namespace

QString markdownDestination(const QString& destination)
{
    int depth = 0;
    bool balanced = true;
    bool blank = destination.isEmpty();
    for (const QChar c : destination) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            balanced = false;
        else if (kit::isBlank(c.unicode()) || c.unicode() < 0x20)
            blank = true;
    }
    if (balanced && depth == 0 && !blank)
        return destination;
    QString escaped = destination;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("\\<"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("\\>"));
    return QLatin1Char('<') + escaped + QLatin1Char('>');
}

QString serializeInline(const Spans& spans)
{
    QString out;
    for (const Span& span : normalize(spans))
        out += serializeSpan(span);
    return out;
}

QString serializeBlocks(const Blocks& blocks)
{
    Writer writer;
    QString out;
    for (int i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        if (i > 0) {
            const Block& previous = blocks[i - 1];
            const auto* previousImage = std::get_if<ImageBlock>(&previous);
            const auto* image = std::get_if<ImageBlock>(&block);
            if ((std::holds_alternative<ListItem>(previous) && std::holds_alternative<ListItem>(block))
                || (previousImage && previousImage->tightAfter) || (image && image->tightBefore))
                out += QLatin1Char('\n');
            else if (std::holds_alternative<Quote>(previous) && std::holds_alternative<Quote>(block))
                out += QStringLiteral("\n>\n");
            else
                out += QStringLiteral("\n\n");
        }
        out += writer.write(block);
    }
    return out;
}

} // namespace velumo
