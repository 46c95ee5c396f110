/*
 * Recognises Markdown markers with patterns anchored at the line start, then rebuilds the line
 * from the pieces around them. One-line edits cut the line into the text before, in and after the
 * selection, look for markers at those two seams, and return the joined text with the selection
 * moved to the same words. Edits over several lines take two passes: the first decides for all
 * non-blank lines together whether to add or remove, the second applies that to each line, so a
 * mixed selection ends up uniform.
 */
#include "markdown/line_ops.h"

#include "kit/text/text.h"
#include "markdown/js_pattern_p.h"

#include <algorithm>

namespace velumo {

namespace {

const QRegularExpression& headingPattern()
{
    // Compiled on the first call and reused; C++ makes the initialisation of a local static
    // thread-safe. The white space is required, so "#tag" is no heading, and neither are seven
    // "#".
    static const QRegularExpression pattern = jsRegex(QStringLiteral("^#{1,6}\\s+"));
    return pattern;
}

const QRegularExpression& colorOpenAtEndPattern()
{
    // Accepts looser spellings than colorOpenTag writes (a space after the colon, a closing ";").
    // The final "$" ties the tag to the end of the text, so it must touch the selection. Group 1
    // is the colour.
    static const QRegularExpression pattern =
        jsRegex(QStringLiteral("<span style=\"color:\\s*(#[0-9a-fA-F]{3,8})\\s*;?\">$"));
    return pattern;
}

const QRegularExpression& bulletPattern()
{
    // Also matches a task line, whose marker begins like a bullet; callers that must tell them
    // apart test or strip the task pattern first.
    static const QRegularExpression pattern = jsRegex(QStringLiteral("^(\\s*)[-*+]\\s+"));
    return pattern;
}

const QRegularExpression& orderedPattern()
{
    static const QRegularExpression pattern = jsRegex(QStringLiteral("^(\\s*)\\d+[.)]\\s+"));
    return pattern;
}

const QRegularExpression& taskPattern()
{
    // White space must follow the box: a line that ends right after "- [ ]" counts as a bullet.
    static const QRegularExpression pattern = jsRegex(QStringLiteral("^(\\s*)[-*+]\\s+\\[[ xX]\\]\\s+"));
    return pattern;
}

const QRegularExpression& quotePattern()
{
    // Takes one level and at most one space, so ">> a" becomes "> a".
    static const QRegularExpression pattern = jsRegex(QStringLiteral("^>\\s?"));
    return pattern;
}

// A new LineOp needs a case here, in hasMarker and in stripMarker: running past one of these
// switches is undefined behaviour.
QString bareMarker(LineOp op)
{
    switch (op) {
    case LineOp::bullet: return QStringLiteral("- ");
    case LineOp::ordered: return QStringLiteral("1. ");
    case LineOp::task: return QStringLiteral("- [ ] ");
    case LineOp::quote: return QStringLiteral("> ");
    }
    Q_UNREACHABLE();
}

bool hasMarker(const QString& line, LineOp op)
{
    switch (op) {
    case LineOp::bullet: return bulletPattern().match(line).hasMatch() && !taskPattern().match(line).hasMatch();
    case LineOp::ordered: return orderedPattern().match(line).hasMatch();
    case LineOp::task: return taskPattern().match(line).hasMatch();
    case LineOp::quote: return quotePattern().match(line).hasMatch();
    }
    Q_UNREACHABLE();
}

// Replaces the match of a list pattern at the start of line by its indentation (group 1).
QString replaceListMarker(const QString& line, const QRegularExpression& pattern)
{
    // "  - a" gives "  a": the indentation survives, the white space behind the marker goes with
    // it.
    const auto match = pattern.match(line);
    if (!match.hasMatch())
        return line;
    return match.captured(1) + line.mid(match.capturedEnd());
}

QString stripMarker(const QString& line, LineOp op)
{
    switch (op) {
    case LineOp::bullet: return replaceListMarker(line, bulletPattern());
    case LineOp::ordered: return replaceListMarker(line, orderedPattern());
    case LineOp::task: return replaceListMarker(line, taskPattern());
    // Without a match the captured length is 0 and the line stays whole.
    case LineOp::quote: return line.mid(quotePattern().match(line).capturedLength());
    }
    Q_UNREACHABLE();
}

int leadingBlankCount(const QString& line)
{
    int count = 0;
    while (count < line.size() && kit::isBlank(line.at(count).unicode()))
        ++count;
    return count;
}

struct Selection {
    QString before;
    QString selected;
    QString after;
};

Selection splitAtSelection(const QString& line, int start, int end)
{
    // The end is clamped first because it is the upper bound for the start. With "abc", 5 and 9
    // both become 3; a start behind the end collapses onto it.
    end = std::clamp(end, 0, int(line.size()));
    start = std::clamp(start, 0, end);
    return {line.left(start), line.mid(start, end - start), line.mid(end)};
}

// In "**word**" with "word" selected, the text before also ends with "*", so a plain check would
// take one star off the bold marker. Exactly two stars on both sides therefore mean that italic is
// missing; with three it is there and can be removed.
bool isItalicInsideBold(const QString& open, const QString& before, const QString& after)
{
    return open == QLatin1String("*") && before.endsWith(QLatin1String("**")) &&
           !before.endsWith(QLatin1String("***")) && after.startsWith(QLatin1String("**")) &&
           !after.startsWith(QLatin1String("***"));
}

} // namespace

QString LineEdit::toString() const
{
    return QStringLiteral("LineEdit(\"%1\", %2, %3)").arg(text).arg(selectionStart).arg(selectionEnd);
}

int headingLevel(const QString& line)
{
    const auto match = headingPattern().match(line);
    // The match holds just the marker and white space, so a "#" later in the line is not counted.
    return match.hasMatch() ? int(match.captured().count(QLatin1Char('#'))) : 0;
}

QStringList setHeading(const QStringList& lines, int level)
{
    const QString marker = level > 0 ? QString(level, QLatin1Char('#')) + QLatin1Char(' ') : QString();
    QStringList result;
    for (const QString& line : lines) {
        // Blank lines are passed over so that they don't turn into empty headings.
        if (isBlankText(line))
            result << line;
        else
            result << marker + line.mid(headingPattern().match(line).capturedLength());
    }
    return result;
}

LineEdit toggleWrapInLine(const QString& line, int start, int end, const QString& open, const QString& close)
{
    const auto [before, selected, after] = splitAtSelection(line, start, end);
    const int from = before.size();
    // Markers outside the selection are tried first. In "a **b** c" with 4 to 5 selected and "**"
    // as both markers, the head is "a ", and the result is "a b c" with 2 to 3 selected.
    if (before.endsWith(open) && after.startsWith(close) && !isItalicInsideBold(open, before, after)) {
        const QString head = before.left(before.size() - open.size());
        return {head + selected + after.mid(close.size()), int(head.size()), int(head.size() + selected.size())};
    }
    // The length check keeps the two markers from sharing characters: a selected "*" both starts
    // and ends with "*" but is no wrapped text.
    if (selected.size() >= open.size() + close.size() && selected.startsWith(open) && selected.endsWith(close)) {
        const QString inner = selected.mid(open.size(), selected.size() - open.size() - close.size());
        return {before + inner + after, from, int(from + inner.size())};
    }
    // The selection moves right by the opening marker and still covers the same text, so a second
    // call finds the markers outside it and undoes this one.
    return {before + open + selected + close + after, int(from + open.size()),
            int(from + open.size() + selected.size())};
}

QString toggleWrapText(const QString& text, const QString& open, const QString& close)
{
    if (text.size() >= open.size() + close.size() && text.startsWith(open) && text.endsWith(close))
        return text.mid(open.size(), text.size() - open.size() - close.size());
    return open + text + close;
}

QString colorOpenTag(const QString& color)
{
    return QStringLiteral("<span style=\"color:") + color + QStringLiteral("\">");
}

LineEdit setColorInLine(const QString& line, int start, int end, const std::optional<QString>& color)
{
    const auto [before, selected, after] = splitAtSelection(line, start, end);
    const QString closeTag = QStringLiteral("</span>");
    const auto span = colorOpenAtEndPattern().match(before);
    if (span.hasMatch() && after.startsWith(closeTag)) {
        const QString head = before.left(span.capturedStart());
        const QString tail = after.mid(closeTag.size());
        // Colours are compared as written, apart from letter case: "#F00" equals "#f00" but not
        // "#ff0000". An equal colour, like no colour, falls through to the removal below.
        if (color && color->compare(span.captured(1), Qt::CaseInsensitive) != 0) {
            const QString open = colorOpenTag(*color);
            const int from = head.size() + open.size();
            return {head + open + selected + closeTag + tail, from, int(from + selected.size())};
        }
        return {head + selected + tail, int(head.size()), int(head.size() + selected.size())};
    }
    // No span touches the selection from outside. A selection that itself holds the whole span in
    // this colour's exact spelling is unwrapped by this call.
    if (color)
        return toggleWrapInLine(line, start, end, colorOpenTag(*color), closeTag);
    // Nothing to remove: the line stays, but the selection comes back clamped.
    return {line, int(before.size()), int(before.size() + selected.size())};
}

QString tableTemplate(const QStringList& headers)
{
    QStringList separators;
    QStringList blanks;
    for (int i = 0; i < headers.size(); ++i) {
        separators << QStringLiteral("---");
        blanks << QStringLiteral("  ");
    }
    const auto row = [](const QStringList& cells) -> QString {
        return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    return row(headers) + QLatin1Char('\n') + row(separators) + QLatin1Char('\n') + row(blanks);
}

QStringList toggleLineOp(const QStringList& lines, LineOp op)
{
    // Lines holding just blanks stay as they are; an empty list also counts as all blank and gives
    // an empty result.
    const bool allBlank = std::all_of(lines.begin(), lines.end(), isBlankText);
    if (allBlank) {
        QStringList result;
        for (const QString& line : lines)
            result << (line.isEmpty() ? bareMarker(op) : line);
        return result;
    }
    // Blank lines must not prevent the removal, so they pass as marked.
    const bool allMarked = std::all_of(lines.begin(), lines.end(),
                                       [op](const QString& line) { return isBlankText(line) || hasMarker(line, op); });
    QStringList result;
    int number = 0;
    for (const QString& line : lines) {
        if (isBlankText(line)) {
            result << line;
        } else if (allMarked) {
            result << stripMarker(line, op);
        } else if (op == LineOp::quote) {
            // Put at column 0 before any indentation or list marker; a line already quoted in a
            // mixed selection gets one level more.
            result << QStringLiteral("> ") + line;
        } else {
            const int indent = leadingBlankCount(line);
            QString rest = line.mid(indent);
            // The task marker goes first, since the bullet pattern would leave "[ ] " behind. Each
            // step works on the result of the one before, so "- 1. x" loses both markers. For the
            // ordered operation "* a", "" and "  - [x] b" become "1. a", "" and "  2. b".
            rest = replaceListMarker(rest, taskPattern());
            rest = replaceListMarker(rest, bulletPattern());
            rest = replaceListMarker(rest, orderedPattern());
            const QString marker = op == LineOp::ordered ? QString::number(++number) + QStringLiteral(". ")
                                                         : bareMarker(op);
            result << line.left(indent) + marker + rest;
        }
    }
    return result;
}

std::optional<QString> lineCommentPrefix(const PageFormat& format)
{
    const QString hash = QStringLiteral("#");
    switch (format.kind()) {
    case PageFormat::Kind::markdown:
    case PageFormat::Kind::text:
    case PageFormat::Kind::json:
        return std::nullopt;
    case PageFormat::Kind::yaml:
        return hash;
    case PageFormat::Kind::code:
        break;
    }
    static const QStringList hashLanguages = {QStringLiteral("python"), QStringLiteral("ruby"),
                                              QStringLiteral("bash"), QStringLiteral("perl"), QStringLiteral("toml")};
    static const QStringList dashLanguages = {QStringLiteral("sql"), QStringLiteral("lua"),
                                              QStringLiteral("applescript")};
    static const QStringList markupLanguages = {QStringLiteral("html"), QStringLiteral("xml"), QStringLiteral("css")};
    const QString& language = format.language();
    if (hashLanguages.contains(language))
        return hash;
    if (dashLanguages.contains(language))
        return QStringLiteral("--");
    if (markupLanguages.contains(language))
        return std::nullopt;
    // The fallback for each code language in none of the lists above; one with a different comment
    // syntax needs an entry there.
    return QStringLiteral("//");
}

QStringList toggleLineComment(const QStringList& lines, const QString& marker)
{
    if (std::all_of(lines.begin(), lines.end(), isBlankText))
        return lines;
    const bool allCommented = std::all_of(lines.begin(), lines.end(), [&marker](const QString& line) {
        return isBlankText(line) || line.mid(leadingBlankCount(line)).startsWith(marker);
    });
    // The smallest indentation of the non-blank lines, -1 until one is seen. With "//", "    a"
    // and "  b" give 2 and become "  //   a" and "  // b", so the markers line up and the relative
    // indentation is kept.
    int indent = -1;
    for (const QString& line : lines)
        if (!isBlankText(line))
            indent = indent < 0 ? leadingBlankCount(line) : std::min(indent, leadingBlankCount(line));
    QStringList result;
    for (const QString& line : lines) {
        if (isBlankText(line)) {
            result << line;
        } else if (allCommented) {
            const int at = line.indexOf(marker);
            int cut = marker.size();
            // Takes the one space that commenting inserts and leaves further ones as the line's
            // own. The bound matters for a line that ends with its marker.
            if (at + cut < line.size() && line.at(at + cut) == QLatin1Char(' '))
                ++cut;
            result << line.left(at) + line.mid(at + cut);
        } else {
            result << line.left(indent) + marker + QLatin1Char(' ') + line.mid(indent);
        }
    }
    return result;
}

} // namespace velumo
