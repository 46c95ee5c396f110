#include "markdown/wysiwyg/source_split.h"

#include "markdown/wysiwyg/blocks_p.h"

#include "kit/text/text.h"

#include <QRegularExpression>
#include <QStringView>

namespace velumo {

namespace {

// Line patterns; each is tested against one line (without its LF).
struct LinePatterns {
    QRegularExpression atx{QStringLiteral("^ {0,3}#{1,6}(%1|\\z)").arg(QLatin1String(kit::kSpaceClass))};
    QRegularExpression listItem{QStringLiteral("^ {0,3}([-*+]|\\d+[.)])%1").arg(QLatin1String(kit::kSpaceClass))};
    QRegularExpression opaqueStart{
        QStringLiteral("^(<!--|\\[[^\\]]+\\]:%1|\\[\\^[^\\]]+\\]:)").arg(QLatin1String(kit::kSpaceClass))};
    QRegularExpression indented{QStringLiteral("^( {4}|\\t)")};
};

const LinePatterns& patterns()
{
    thread_local const LinePatterns compiled;
    return compiled;
}

bool matches(const QRegularExpression& pattern, const QString& line)
{
    return pattern.match(line).hasMatch();
}

bool isBlankLine(const QString& line)
{
    for (const QChar c : line) {
        if (!kit::isBlank(c.unicode()))
            return false;
    }
    return true;
}

QString trimEnd(const QString& line)
{
    int end = int(line.size());
    while (end > 0 && kit::isBlank(line.at(end - 1).unicode()))
        --end;
    return line.left(end);
}

} // namespace

QString fenceRun(const QString& line)
{
    thread_local const QRegularExpression fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
    const QRegularExpressionMatch match = fence.match(line);
    if (!match.hasMatch())
        return QString();
    // After backticks, the info string may hold none: "```` ``` ````" at the start of a line is code.
    if (match.captured(1).startsWith(QLatin1Char('`')) && QStringView(line).mid(match.capturedEnd(1)).contains(QLatin1Char('`')))
        return QString();
    return match.captured(1);
}

// Whether a line closes a fence opened with run: at most three spaces, a run of the same character at
// least as long, and nothing but blanks after it. This is the Markdown parser's own rule, so a code block
// that holds shorter fences (Markdown about Markdown, or an edited block written with a longer fence) stays
// one block, as the parser reads it.
bool closesFence(const QString& line, const QString& run)
{
    int at = 0;
    while (at < line.size() && at < 4 && line.at(at) == QLatin1Char(' '))
        ++at;
    if (at > 3)
        return false;
    int length = 0;
    while (at + length < line.size() && line.at(at + length) == run.at(0))
        ++length;
    if (length < run.size())
        return false;
    for (int i = at + length; i < line.size(); ++i) {
        if (line.at(i) != QLatin1Char(' ') && line.at(i) != QLatin1Char('\t'))
            return false;
    }
    return true;
}

namespace {

// The column where a line's text starts, tabs stopping every four columns.
int indentation(const QString& line)
{
    int column = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            ++column;
        else if (c == QLatin1Char('\t'))
            column += 4 - column % 4;
        else
            break;
    }
    return column;
}

// The content column of a list item line: where the text after its marker starts, or one column after the
// marker when nothing or more than four columns of blanks follow it (the item then holds indented code).
int contentColumn(const QString& line)
{
    const QRegularExpressionMatch marker = patterns().listItem.match(line);
    const int markerEnd = indentation(line.left(marker.capturedStart(1))) + int(marker.capturedLength(1));
    int column = markerEnd;
    int at = int(marker.capturedEnd(1));
    while (at < line.size() && (line.at(at) == QLatin1Char(' ') || line.at(at) == QLatin1Char('\t'))) {
        column = line.at(at) == QLatin1Char('\t') ? column + 4 - column % 4 : column + 1;
        ++at;
    }
    return at == line.size() || column - markerEnd > 4 ? markerEnd + 1 : column;
}

// The last line of a block that is not a list, opened at line j: it ends before a blank line, a heading or
// a fence, and indented code also before a line that is not indented.
int paragraphEnd(const QStringList& lines, int j, bool indentedCode)
{
    const LinePatterns& p = patterns();
    int k = j + 1;
    for (; k < lines.size(); ++k) {
        const QString& next = lines[k];
        if (isBlankLine(next) || matches(p.atx, next) || !fenceRun(next).isEmpty()
            || (indentedCode && !matches(p.indented, next)))
            break;
    }
    return k - 1;
}

// The last line of a list opened at line j. A line indented to the content column of the current item (or
// by four columns or more) belongs to that item whatever it holds, also after blank lines: its further
// paragraphs, its code fences, its headings, its nested items. A line that starts an item at a lesser
// indentation starts the next item; after blank lines, any other line ends the list, and right after a
// line of the list only a heading or a fence does (other lines continue the item's paragraph).
int listEnd(const QStringList& lines, int j)
{
    const LinePatterns& p = patterns();
    int column = contentColumn(lines[j]);
    int last = j;
    int k = j + 1;
    while (k < lines.size()) {
        const QString& next = lines[k];
        if (isBlankLine(next)) {
            int m = k + 1;
            while (m < lines.size() && isBlankLine(lines[m]))
                ++m;
            if (m == lines.size()
                || !(indentation(lines[m]) >= column || matches(p.listItem, lines[m]) || matches(p.indented, lines[m])))
                break;
            k = m;
            continue;
        }
        if (indentation(next) < column) {
            if (matches(p.listItem, next))
                column = contentColumn(next);
            else if (matches(p.atx, next) || !fenceRun(next).isEmpty())
                break;
        }
        last = k++;
    }
    return last;
}

struct Range {
    BlockKind kind;
    int firstLine;
    int lastLine;
};

} // namespace

QString SourceBlock::debugText() const
{
    return QStringLiteral("SourceBlock(") + blockKindName(kind) + QStringLiteral(", \"") + text.left(20)
        + QStringLiteral("\")");
}

QString SplitSource::join() const
{
    QString text;
    for (const SourceBlock& block : blocks)
        text += block.leading + block.text;
    return text + trailing;
}

BlockStart blockStart(const QString& line)
{
    const LinePatterns& p = patterns();
    if (!fenceRun(line).isEmpty())
        return BlockStart::fence;
    if (matches(p.atx, line))
        return BlockStart::heading;
    if (matches(p.listItem, line))
        return BlockStart::list;
    if (matches(p.opaqueStart, line) || matches(p.indented, line))
        return BlockStart::opaque;
    return BlockStart::paragraph;
}

QString blockKindName(BlockKind kind)
{
    switch (kind) {
    case BlockKind::content:
        return QStringLiteral("content");
    case BlockKind::frontmatter:
        return QStringLiteral("frontmatter");
    case BlockKind::opaque:
        return QStringLiteral("opaque");
    }
    return QString();
}

SplitSource splitBlocks(const QString& source)
{
    const LinePatterns& p = patterns();
    const QStringList lines = source.split(QLatin1Char('\n'));
    QList<int> starts;
    starts.reserve(lines.size());
    for (int i = 0, offset = 0; i < lines.size(); ++i) {
        starts.append(offset);
        offset += int(lines[i].size()) + 1;
    }
    const int count = int(lines.size());

    QList<Range> ranges;
    int j = 0;
    if (count > 0 && trimEnd(lines[0]) == QLatin1String("---")) {
        for (int k = 1; k < count; ++k) {
            const QString closing = trimEnd(lines[k]);
            if (closing == QLatin1String("---") || closing == QLatin1String("...")) {
                ranges.append({BlockKind::frontmatter, 0, k});
                j = k + 1;
                break;
            }
        }
    }

    while (j < count) {
        const QString& line = lines[j];
        if (isBlankLine(line)) {
            ++j;
            continue;
        }
        if (const QString run = fenceRun(line); !run.isEmpty()) {
            int end = count - 1;
            for (int k = j + 1; k < count; ++k) {
                if (closesFence(lines[k], run)) {
                    end = k;
                    break;
                }
            }
            ranges.append({BlockKind::content, j, end});
            j = end + 1;
            continue;
        }
        if (matches(p.atx, line)) {
            ranges.append({BlockKind::content, j, j});
            ++j;
            continue;
        }
        if (line.startsWith(QLatin1String("<!--"))) {
            // An HTML comment runs to the line that closes it, blank lines included, or to the end of the
            // page: the Markdown parser reads it so.
            int end = count - 1;
            for (int k = j; k < count; ++k) {
                if (lines[k].contains(QLatin1String("-->"))) {
                    end = k;
                    break;
                }
            }
            ranges.append({BlockKind::opaque, j, end});
            j = end + 1;
            continue;
        }

        const bool isList = matches(p.listItem, line);
        const bool startsIndented = matches(p.indented, line);
        const bool opaque = matches(p.opaqueStart, line) || (!isList && startsIndented);
        const int last = isList ? listEnd(lines, j) : paragraphEnd(lines, j, opaque && startsIndented);
        ranges.append({opaque ? BlockKind::opaque : BlockKind::content, j, last});
        j = last + 1;
    }

    SplitSource split;
    int previousEnd = 0;
    for (const Range& range : ranges) {
        const int start = starts[range.firstLine];
        const int end = starts[range.lastLine] + int(lines[range.lastLine].size());
        split.blocks.append({range.kind, source.mid(start, end - start), source.mid(previousEnd, start - previousEnd)});
        previousEnd = end;
    }
    split.trailing = source.mid(previousEnd);
    return split;
}

} // namespace velumo
