#include "markdown/auto_format.h"

#include "kit/text/text.h"
#include "markdown/js_pattern_p.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <vector>

namespace velumo {

namespace {

// One body line while tidying. A protected line is code: it takes part in no renumbering, table
// alignment, heading test or blank-line rule.
struct Line {
    QString text;
    bool isProtected = false;
};

// Chinese and Japanese characters for the spacing rules (single UTF-16 code units; U+30FB, the katakana
// middle dot, is left out).
const QString kCjk = QStringLiteral(
    "[\\x{2E80}-\\x{2EFF}\\x{2F00}-\\x{2FDF}\\x{3040}-\\x{309F}\\x{30A0}-\\x{30FA}\\x{30FC}-\\x{30FF}"
    "\\x{3100}-\\x{312F}\\x{3200}-\\x{32FF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}]");

// Full-width punctuation: ，。、；：！？（）《》〈〉「」『』【】“”‘’…—～
const QString kFullWidth = QStringLiteral(
    "[\\x{FF0C}\\x{3002}\\x{3001}\\x{FF1B}\\x{FF1A}\\x{FF01}\\x{FF1F}\\x{FF08}\\x{FF09}\\x{300A}\\x{300B}"
    "\\x{3008}\\x{3009}\\x{300C}\\x{300D}\\x{300E}\\x{300F}\\x{3010}\\x{3011}\\x{201C}\\x{201D}\\x{2018}"
    "\\x{2019}\\x{2026}\\x{2014}\\x{FF5E}]");

struct Patterns {
    QRegularExpression fenceLine = jsRegex(QStringLiteral("^\\s*(`{3,}|~{3,})"));
    QRegularExpression indentedCode = jsRegex(QStringLiteral("^( {4,}|\\t)"));
    QRegularExpression listItem = jsRegex(QStringLiteral("^(\\s*)([-*+]|\\d+[.)])\\s+"));
    QRegularExpression heading = jsRegex(QStringLiteral("^#{1,6} "));
    QRegularExpression frontMatterOpen = jsRegex(QStringLiteral("^---\\s*$"));
    QRegularExpression frontMatterClose = jsRegex(QStringLiteral("^(---|\\.\\.\\.)\\s*$"));

    QRegularExpression headingMarker = jsRegex(QStringLiteral("^(#{1,6})[ \\t]+"));
    QRegularExpression bulletMarker = jsRegex(QStringLiteral("^(\\s*)[*+-][ \\t]+(?!\\s)"));
    QRegularExpression thematicBreak = jsRegex(QStringLiteral("^\\s*([*+-])(\\s*\\1){2,}\\s*$"));
    QRegularExpression orderedMarker = jsRegex(QStringLiteral("^(\\s*)(\\d+[.)])[ \\t]+"));
    QRegularExpression quoteMarker = jsRegex(QStringLiteral("^((?:>\\s?)*>)(?=[^\\s>])"));

    // Code spans, wiki links, link destinations, HTML tags and autolinks, web and e-mail addresses.
    QRegularExpression protectedPart = jsRegex(QStringLiteral(
        "`+[^`]*`+|\\[\\[[^\\]]*\\]\\]|\\]\\([^)]*\\)|<[^>\\n]+>|https?://[^\\s)>\\]]+|[\\w.+-]+@[\\w-]+\\.[\\w.]+"));
    QRegularExpression cjkHalfPunct = jsRegex(QStringLiteral("(") + kCjk + QStringLiteral(")([,;:!?])(?![\\w/])"));
    QRegularExpression cjkPeriod = jsRegex(QStringLiteral("(") + kCjk + QStringLiteral(")\\.(?=\\s|$|") + kCjk + ")");
    QRegularExpression halfPunctCjk = jsRegex(QStringLiteral("([,;:!?])[ \\t]*(?=") + kCjk + ")");
    QRegularExpression cjkLatin = jsRegex(QStringLiteral("(") + kCjk + QStringLiteral(")([A-Za-z0-9])"));
    QRegularExpression latinCjk = jsRegex(QStringLiteral("([A-Za-z0-9%])(") + kCjk + ")");
    QRegularExpression spaceFullWidth = jsRegex(QStringLiteral("[ \\t]+(") + kFullWidth + ")");
    QRegularExpression fullWidthSpace = jsRegex(QStringLiteral("(") + kFullWidth + QStringLiteral(")[ \\t]+"));

    QRegularExpression orderedItem = jsRegex(QStringLiteral("^(\\s*)(\\d+)([.)]) "));
    QRegularExpression separatorRow =
        jsRegex(QStringLiteral("^\\s*\\|?\\s*:?-+:?\\s*(\\|\\s*:?-+:?\\s*)*\\|?\\s*$"));
};

// Compiled once, on first use.
const Patterns& patterns()
{
    static const Patterns compiled;
    return compiled;
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Removes trailing spaces and tabs, except that two or more spaces after text become exactly two (a
// Markdown hard line break).
QString trimEnd(const QString& line)
{
    int start = line.size();
    while (start > 0 && isSpaceOrTab(line.at(start - 1)))
        --start;
    const int run = line.size() - start;
    if (run == 0)
        return line;
    if (run >= 2 && !line.mid(start).contains(QLatin1Char('\t')) && !isBlankText(line))
        return line.left(start) + QStringLiteral("  ");
    return line.left(start);
}

QString fullWidthOf(QChar c)
{
    switch (c.unicode()) {
    case ',': return QString(QChar(0xFF0C));
    case ';': return QString(QChar(0xFF1B));
    case ':': return QString(QChar(0xFF1A));
    case '!': return QString(QChar(0xFF01));
    case '?': return QString(QChar(0xFF1F));
    default: return QString(c);
    }
}

QString spaceSegment(QString piece)
{
    const Patterns& p = patterns();
    piece = replaceAll(piece, p.cjkHalfPunct, [](const QRegularExpressionMatch& m) -> QString {
        return m.captured(1) + fullWidthOf(m.captured(2).at(0));
    });
    piece = replaceAll(piece, p.cjkPeriod,
                       [](const QRegularExpressionMatch& m) -> QString { return m.captured(1) + QChar(0x3002); });
    piece = replaceAll(piece, p.halfPunctCjk,
                       [](const QRegularExpressionMatch& m) -> QString { return fullWidthOf(m.captured(1).at(0)); });
    const auto spaced = [](const QRegularExpressionMatch& m) -> QString {
        return m.captured(1) + QLatin1Char(' ') + m.captured(2);
    };
    piece = replaceAll(piece, p.cjkLatin, spaced);
    piece = replaceAll(piece, p.latinCjk, spaced);
    const auto bare = [](const QRegularExpressionMatch& m) -> QString { return m.captured(1); };
    piece = replaceAll(piece, p.spaceFullWidth, bare);
    piece = replaceAll(piece, p.fullWidthSpace, bare);
    return piece;
}

// Spacing rules on the pieces between code spans, links, tags and addresses, which stay as written.
QString spaceText(const QString& line)
{
    QString result;
    int copied = 0;
    auto parts = patterns().protectedPart.globalMatch(line);
    while (parts.hasNext()) {
        const auto part = parts.next();
        result += spaceSegment(line.mid(copied, part.capturedStart() - copied));
        result += part.captured();
        copied = part.capturedEnd();
    }
    return result + spaceSegment(line.mid(copied));
}

// Replaces the match of pattern (if any) by what make returns for it.
QString replaceFirst(const QString& text, const QRegularExpression& pattern,
                     const std::function<QString(const QRegularExpressionMatch&)>& make)
{
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    return text.left(match.capturedStart()) + make(match) + text.mid(match.capturedEnd());
}

QString formatLine(const QString& line)
{
    if (isBlankText(line))
        return QString();
    const Patterns& p = patterns();
    QString text = replaceFirst(line, p.headingMarker,
                                [](const QRegularExpressionMatch& m) -> QString { return m.captured(1) + QLatin1Char(' '); });
    if (!p.thematicBreak.match(text).hasMatch())
        text = replaceFirst(text, p.bulletMarker,
                            [](const QRegularExpressionMatch& m) -> QString { return m.captured(1) + QStringLiteral("- "); });
    text = replaceFirst(text, p.orderedMarker, [](const QRegularExpressionMatch& m) -> QString {
        return m.captured(1) + m.captured(2) + QLatin1Char(' ');
    });
    text = replaceFirst(text, p.quoteMarker,
                        [](const QRegularExpressionMatch& m) -> QString { return m.captured(1) + QLatin1Char(' '); });
    return spaceText(text);
}

std::vector<Line> classify(const QStringList& body)
{
    const Patterns& p = patterns();
    std::vector<Line> lines;
    lines.reserve(body.size());
    QString fence; // the first three characters of the open fence's run, or empty
    for (const QString& line : body) {
        const auto fenceMatch = p.fenceLine.match(line);
        if (!fence.isEmpty()) {
            lines.push_back({line, true});
            if (fenceMatch.hasMatch() && fenceMatch.captured(1).startsWith(fence))
                fence.clear();
        } else if (fenceMatch.hasMatch()) {
            fence = fenceMatch.captured(1).left(3);
            lines.push_back({trimEnd(line), true});
        } else if (p.indentedCode.match(line).hasMatch() && !p.listItem.match(line).hasMatch() &&
                   !isBlankText(line)) {
            // A line of white space only is a blank line, not code, so that it joins the blank-line rules.
            lines.push_back({trimEnd(line), true});
        } else {
            lines.push_back({formatLine(trimEnd(line)), false});
        }
    }
    return lines;
}

// Item numbers are decimal text of any length, so that a number beyond 64 bits counts up like any other.
QString withoutLeadingZeros(const QString& digits)
{
    int start = 0;
    while (start + 1 < digits.size() && digits.at(start) == QLatin1Char('0'))
        ++start;
    return digits.mid(start);
}

QString incremented(QString digits)
{
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

// The first item of a run keeps its number and the following items at the same indentation count up
// from it; a non-blank line at that indentation or shallower that is not an item ends the run.
void renumber(std::vector<Line>& lines)
{
    std::map<int, QString> next; // indentation -> next number
    for (Line& line : lines) {
        if (line.isProtected)
            continue;
        const auto item = patterns().orderedItem.match(line.text);
        if (item.hasMatch()) {
            const int indent = item.capturedLength(1);
            next.erase(next.upper_bound(indent), next.end());
            const auto found = next.find(indent);
            const QString number = found != next.end() ? found->second : withoutLeadingZeros(item.captured(2));
            line.text = item.captured(1) + number + item.captured(3) + QLatin1Char(' ') + line.text.mid(item.capturedEnd());
            next[indent] = incremented(number);
        } else if (!isBlankText(line.text)) {
            next.erase(next.lower_bound(leadingSpaceCount(line.text)), next.end());
        }
    }
}

// Where the backtick run that starts at `at` ends as Markdown reads it: after the closing run of a code
// span (the next run of as many backticks), or after the run itself when none follows (plain backticks).
int backtickRunEnd(const QString& text, int at)
{
    const auto runEnd = [&text](int i) {
        while (i < text.size() && text.at(i) == QLatin1Char('`'))
            ++i;
        return i;
    };
    const int opening = runEnd(at);
    for (int i = opening; i < text.size();) {
        if (text.at(i) != QLatin1Char('`')) {
            ++i;
            continue;
        }
        const int end = runEnd(i);
        if (end - i == opening - at)
            return end;
        i = end;
    }
    return opening;
}

// The cells of a table row: outer pipes removed, split at pipes outside code spans and not escaped.
QStringList cells(const QString& line)
{
    QString text = kit::trimBlank(line);
    if (text.startsWith(QLatin1Char('|')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('|')) && !text.endsWith(QLatin1String("\\|")))
        text.chop(1);
    QStringList result;
    int start = 0;
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('`')) {
            // A code span's pipes stay in its cell; a backtick that opens no span is plain text.
            i = backtickRunEnd(text, i);
            continue;
        }
        if (c == QLatin1Char('|') && (i == 0 || text.at(i - 1) != QLatin1Char('\\'))) {
            result << kit::trimBlank(text.mid(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    result << kit::trimBlank(text.mid(start));
    return result;
}

QString tableRow(const QStringList& cells)
{
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

// Rewrites lines [first, end) — a header, a separator and the body rows — with padded columns.
void alignTable(std::vector<Line>& lines, size_t first, size_t end)
{
    std::vector<QStringList> rows;
    for (size_t i = first; i < end; ++i)
        rows.push_back(cells(lines[i].text));
    const int columns = rows[0].size();
    const QStringList& separator = rows[1];
    std::vector<int> widths(columns, 3);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r == 1)
            continue;
        for (int c = 0; c < columns && c < rows[r].size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(rows[r].at(c)));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        QStringList written;
        for (int c = 0; c < columns; ++c) {
            if (r == 1) {
                const QString source = c < separator.size() ? separator.at(c) : QStringLiteral("---");
                const bool left = source.startsWith(QLatin1Char(':'));
                const bool right = source.endsWith(QLatin1Char(':'));
                written << QString(left ? ":" : "") + QString(widths[c] - left - right, QLatin1Char('-')) +
                               QString(right ? ":" : "");
            } else {
                const QString cell = c < rows[r].size() ? rows[r].at(c) : QString();
                written << cell + QString(widths[c] - displayWidth(cell), QLatin1Char(' '));
            }
        }
        lines[first + r].text = tableRow(written);
    }
}

void alignTables(std::vector<Line>& lines)
{
    const Patterns& p = patterns();
    const auto isTableLine = [](const Line& line) {
        return !line.isProtected && line.text.contains(QLatin1Char('|')) && !isBlankText(line.text);
    };
    size_t i = 0;
    while (i + 1 < lines.size()) {
        const Line& header = lines[i];
        const Line& separator = lines[i + 1];
        if (header.isProtected || separator.isProtected || !header.text.contains(QLatin1Char('|')) ||
            !p.separatorRow.match(separator.text).hasMatch() || !separator.text.contains(QLatin1Char('-'))) {
            ++i;
            continue;
        }
        size_t end = i + 2;
        while (end < lines.size() && isTableLine(lines[end]))
            ++end;
        alignTable(lines, i, end);
        i = end;
    }
}

// Writes the lines with one empty line around headings, without leading blank lines and with each run
// of blank lines made one.
QStringList writeLines(const std::vector<Line>& lines)
{
    QStringList out;
    const auto lastIsText = [&out] { return !out.isEmpty() && !isBlankText(out.last()); };
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.isProtected || !isBlankText(line.text)) {
            const bool heading = !line.isProtected && patterns().heading.match(line.text).hasMatch();
            if (heading && lastIsText())
                out << QString();
            out << line.text;
            if (heading && i + 1 < lines.size() && !isBlankText(lines[i + 1].text))
                out << QString();
        } else if (lastIsText()) {
            out << QString();
        }
    }
    while (!out.isEmpty() && isBlankText(out.last()))
        out.removeLast();
    return out;
}

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x1F300;
}

} // namespace

QString autoFormat(const QString& text)
{
    const QString lineEnd = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // A lone CR ends a line too, as Markdown reads it. Kept inside a line, it would meet the line end written
    // after it and read as a CRLF the next time, changing every line end of the page.
    QStringList body = QString(text)
                           .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                           .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                           .split(QLatin1Char('\n'));

    QStringList head;
    if (patterns().frontMatterOpen.match(body.first()).hasMatch()) {
        for (int i = 1; i < body.size(); ++i) {
            if (patterns().frontMatterClose.match(body.at(i)).hasMatch()) {
                head = body.mid(0, i + 1);
                body = body.mid(i + 1);
                break;
            }
        }
    }

    std::vector<Line> lines = classify(body);
    renumber(lines);
    alignTables(lines);
    const QStringList all = head + writeLines(lines);
    return all.isEmpty() ? QString() : all.join(lineEnd) + lineEnd;
}

int displayWidth(const QString& text)
{
    int width = 0;
    for (int i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

} // namespace velumo
