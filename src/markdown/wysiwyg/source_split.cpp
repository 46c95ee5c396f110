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

        const bool isList = matches(p.listItem, line);
        const bool startsIndented = matches(p.indented, line);
        const bool opaque = matches(p.opaqueStart, line) || (!isList && startsIndented);
        int last = j;
        int k = j + 1;
        while (k < count) {
            const QString& next = lines[k];
            if (!isBlankLine(next)) {
                if (matches(p.atx, next) || !fenceRun(next).isEmpty()
                    || (opaque && startsIndented && !matches(p.indented, next)))
                    break;
                last = k++;
                continue;
            }
            int m = k + 1;
            while (m < count && isBlankLine(lines[m]))
                ++m;
            if (isList && m < count && (matches(p.listItem, lines[m]) || matches(p.indented, lines[m]))) {
                last = m;
                k = m + 1;
                continue;
            }
            break;
        }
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
