#include "markdown/tags.h"

#include "kit/text/text.h"

#include <QRegularExpression>

namespace velumo {

namespace {

const QRegularExpression& tagPattern()
{
    thread_local const QRegularExpression pattern(
        QStringLiteral("(?<![\\p{L}\\p{N}\\p{M}_/&\\\\#])#([\\p{L}\\p{N}\\p{M}_\\-/]+)"));
    return pattern;
}

QString withoutTrailingSlashes(QString name)
{
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

QString trimStartJs(const QString& line)
{
    int start = 0;
    while (start < line.size() && kit::isJsSpace(line.at(start).unicode()))
        ++start;
    return line.mid(start);
}

} // namespace

QStringList extractInlineTags(const QString& body)
{
    thread_local const QRegularExpression fence(QStringLiteral("^(`{3,}|~{3,})"));
    thread_local const QRegularExpression codeSpan(QStringLiteral("`+[^`]*`+"));
    thread_local const QRegularExpression html(QStringLiteral("<[^>\\n]*>"));
    thread_local const QRegularExpression onlyDigits(QStringLiteral("^[0-9_\\-/]+\\z"));

    QStringList tags;
    QChar fenceMarker; // null outside a fence
    for (const QString& line : body.split(QLatin1Char('\n'))) {
        QString trimmed = trimStartJs(line);
        const QRegularExpressionMatch fenceMatch = fence.match(trimmed);
        if (fenceMatch.hasMatch()) {
            const QChar run = fenceMatch.captured(1).at(0);
            if (fenceMarker.isNull())
                fenceMarker = run;
            else if (run == fenceMarker)
                fenceMarker = QChar();
            continue;
        }
        if (!fenceMarker.isNull())
            continue;
        if (line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t')))
            continue;
        // Most lines hold no tag; the replacements below cannot make a "#".
        if (!trimmed.contains(QLatin1Char('#')))
            continue;
        trimmed.replace(codeSpan, QStringLiteral(" "));
        trimmed.replace(html, QStringLiteral(" "));
        for (auto it = tagPattern().globalMatch(trimmed); it.hasNext();) {
            const QString name = withoutTrailingSlashes(it.next().captured(1));
            if (name.isEmpty() || onlyDigits.match(name).hasMatch() || tags.contains(name))
                continue;
            tags << name;
        }
    }
    return tags;
}

QList<TextRange> inlineTagRanges(const QString& text, const QString& tag, const QList<TextRange>& skip)
{
    QList<TextRange> ranges;
    for (auto it = tagPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (withoutTrailingSlashes(match.captured(1)) != tag)
            continue;
        const int start = match.capturedStart(0);
        const bool skipped = std::any_of(skip.begin(), skip.end(),
                                         [&](const TextRange& range) { return range.first <= start && start < range.second; });
        if (skipped)
            continue;
        int rangeStart = start;
        int rangeEnd = match.capturedEnd(0);
        if (rangeEnd < text.size() && text.at(rangeEnd) == QLatin1Char(' '))
            ++rangeEnd;
        else if (start > 0 && text.at(start - 1) == QLatin1Char(' ') && (ranges.isEmpty() || ranges.last().second < start))
            --rangeStart;
        ranges.append({rangeStart, rangeEnd});
    }
    return ranges;
}

} // namespace velumo
