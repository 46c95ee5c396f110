/*
 * Finds inline tags in Markdown text, either as names or as ranges to cut out. extractInlineTags
 * feeds a body line by line to inlineTagsOfLine, and the fence character passed by reference
 * carries the open-fence state from one line to the next, so lines must be given in order from the
 * top. inlineTagRanges uses the same tag pattern but does not look for code or HTML itself; its
 * caller names such places in skip.
 */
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

} // namespace

QStringList extractInlineTags(const QString& body)
{
    QStringList tags;
    QChar fence;
    const QStringView text(body);
    for (qsizetype start = 0;;) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        // The last line has no line feed and ends at the text's end, which also stops the loop. An
        // empty body is one empty line.
        if (end < 0)
            end = text.size();
        for (const QString& name : inlineTagsOfLine(text.mid(start, end - start), fence)) {
            if (!tags.contains(name))
                tags << name;
        }
        if (end == text.size())
            return tags;
        start = end + 1;
    }
}

QStringList inlineTagsOfLine(QStringView line, QChar& fence)
{
    thread_local const QRegularExpression codeSpan(QStringLiteral("`+[^`]*`+"));
    thread_local const QRegularExpression html(QStringLiteral("<[^>\\n]*>"));
    thread_local const QRegularExpression onlyDigits(QStringLiteral("^[0-9_\\-/]+\\z"));

    qsizetype indent = 0;
    while (indent < line.size() && kit::isJsSpace(line[indent].unicode()))
        ++indent;
    const QStringView trimmed = line.mid(indent);
    // Three or more backticks or tildes open a fence, or close the one the same character opened.
    if (trimmed.size() >= 3 && (trimmed[0] == QLatin1Char('`') || trimmed[0] == QLatin1Char('~'))
        && trimmed[1] == trimmed[0] && trimmed[2] == trimmed[0]) {
        // A fence of the other character inside an open one is plain content: "~~~" does not close
        // a block opened with backticks.
        if (fence.isNull())
            fence = trimmed[0];
        else if (trimmed[0] == fence)
            fence = QChar();
        return {};
    }
    if (!fence.isNull())
        return {};
    if (line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t')))
        return {};
    // Most lines hold no tag; the replacements below cannot make a "#".
    if (!trimmed.contains(QLatin1Char('#')))
        return {};
    QString text = trimmed.toString();
    // Code spans go first, so a "<" inside one cannot start an HTML tag that swallows later text.
    // Each is replaced by a space, not by nothing, so that a "#" right after it is not joined to
    // the letter before it and refused by the lookbehind.
    text.replace(codeSpan, QStringLiteral(" "));
    text.replace(html, QStringLiteral(" "));
    QStringList names;
    for (auto it = tagPattern().globalMatch(text); it.hasNext();) {
        const QString name = withoutTrailingSlashes(it.next().captured(1));
        // "#/" leaves an empty name, and "#2024-01" is skipped, while "#2024/plan" is kept.
        if (!name.isEmpty() && !onlyDigits.match(name).hasMatch())
            names << name;
    }
    return names;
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
        // In "a #x b" the range is 2 to 5, and cutting it leaves "a b". At the end of "a #x" it is
        // 1 to 4. In "#x #x" the first range, 0 to 3, already holds the space, so the second stays
        // 3 to 5.
        if (rangeEnd < text.size() && text.at(rangeEnd) == QLatin1Char(' '))
            ++rangeEnd;
        else if (start > 0 && text.at(start - 1) == QLatin1Char(' ') && (ranges.isEmpty() || ranges.last().second < start))
            --rangeStart;
        ranges.append({rangeStart, rangeEnd});
    }
    return ranges;
}

} // namespace velumo
