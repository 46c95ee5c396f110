/*
 * Tidies a plain page: JSON is reindented, and everything else, including JSON that reindentJson
 * gives no result for, goes through tidyLines.
 */
#include "markdown/plain_tidy.h"

#include "kit/json/json_reindent.h"
#include "kit/text/text.h"
#include "markdown/js_pattern_p.h"

namespace velumo {

namespace {

QString trimEnd(const QString& line)
{
    int end = line.size();
    while (end > 0 && kit::isBlank(line.at(end - 1).unicode()))
        --end;
    return line.left(end);
}

QString tidyLines(const QString& text, const QString& lineBreak)
{
    QStringList kept;
    bool blankPending = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = trimEnd(line);
        if (line.isEmpty()) {
            // An empty line is only noted here and written once the next line with text arrives.
            // Leading and trailing ones thus vanish and several become one: "\na\n\n\nb\n\n" gives
            // "a\n\nb\n".
            blankPending = !kept.isEmpty();
            continue;
        }
        if (blankPending)
            kept << QString();
        blankPending = false;
        kept << line;
    }
    return kept.isEmpty() ? QString() : kept.join(lineBreak) + lineBreak;
}

} // namespace

QString tidyPlain(const QString& text, const PageFormat& format)
{
    // A single "\r\n" anywhere makes all line breaks of the result "\r\n".
    const QString lineBreak = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    if (format.kind() == PageFormat::Kind::json && !isBlankText(text)) {
        if (const auto json = kit::reindentJson(text)) {
            QString result = *json;
            result.replace(QLatin1Char('\n'), lineBreak);
            return result + lineBreak;
        }
    }
    return tidyLines(text, lineBreak);
}

} // namespace velumo
