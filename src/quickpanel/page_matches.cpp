/*
 * Finds query hits line by line and prepares them for display. findPageMatches splits the query
 * into terms and the text into lines, reduces each line to its visible form if asked, collects the
 * hits with rangesOf and cuts an excerpt with window. Highlights are offsets into the excerpt,
 * whereas column and length refer to the stored line, so a rendered line is searched twice. Hits
 * are found in lower-cased copies, so offsets carry over only while lower-casing keeps the length.
 * occurrenceBefore turns a position back into a count of hits.
 */
#include "quickpanel/page_matches.h"

#include "kit/text/text.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace velumo {

namespace {

using Range = QPair<int, int>;

// Every blank of the ECMAScript set is in the BMP, so one code unit decides.
bool isSpaceUnit(QChar c)
{
    return kit::isJsSpace(c.unicode());
}

// Only the end is trimmed, so offsets counted from the start of the line stay valid.
QString trimEndJs(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isSpaceUnit(text.at(end - 1)))
        --end;
    return text.left(end);
}

// The search patterns are ECMAScript: \s is the ECMAScript blank set and "." stops at line terminators.
QRegularExpression pattern(QString source)
{
    source.replace(QStringLiteral("\\s"), QString::fromLatin1(kit::kSpaceClass));
    // The placeholder puts the blank set inside a negated class: mid(1) drops the set's own
    // opening bracket, so a set written "[ab]" would give "[^*ab]".
    source.replace(QStringLiteral("[^*SPACE]"), QStringLiteral("[^*") + QString::fromLatin1(kit::kSpaceClass).mid(1));
    source.replace(QStringLiteral("ANY"), QString::fromLatin1(kit::kAnyCharClass));
    return QRegularExpression(source);
}

// _ranges: the merged hit ranges of the terms in one line.
QList<Range> rangesOf(const QString& line, const QStringList& terms)
{
    const QString lower = line.toLower();
    // U+0130, for example, lower-cases to two code units. The line still counts as a match, with
    // an empty range at 0 that highlights nothing.
    if (lower.size() != line.size()) {
        // Some character folds to another number of code units: offsets cannot be mapped back.
        for (const QString& term : terms)
            if (lower.contains(term))
                return {Range(0, 0)};
        return {};
    }
    QList<Range> found;
    // The terms must be lower-cased and not empty, as queryTerms makes them: an empty term would
    // never advance the search position and the loop would not end.
    for (const QString& term : terms) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = lower.indexOf(term, from);
            if (at < 0)
                break;
            found.append(Range(int(at), int(at + term.size())));
            from = at + term.size();
        }
    }
    // The merge below compares a range only with the last merged one, so it needs them ordered by
    // start. Terms "ab" and "bc" in "abc" give [0, 2) and [1, 3), which become [0, 3); ranges that
    // merely touch are joined too.
    std::stable_sort(found.begin(), found.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    QList<Range> merged;
    for (const Range& range : found) {
        if (!merged.isEmpty() && range.first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, range.second);
        else
            merged.append(range);
    }
    return merged;
}

struct Excerpt {
    QString text;
    // What to subtract from an offset in the line to get the offset in the excerpt.
    int shift = 0;
};

// _window: at most 200 characters of the line, starting 30 before the first hit, with "…" where cut.
Excerpt window(const QString& line, int hitStart)
{
    constexpr int kWidth = 200;
    constexpr int kLead = 30;
    const QString text = trimEndJs(line);
    if (text.size() <= kWidth)
        return {text, 0};
    const int start = hitStart > kLead ? hitStart - kLead : 0;
    const int end = std::min<int>(start + kWidth, int(text.size()));
    const QString ellipsis(QChar(0x2026));
    if (start == 0)
        return {text.left(end) + ellipsis, 0};
    QString cut = ellipsis + text.mid(start, end - start);
    if (end < text.size())
        cut += ellipsis;
    // The leading ellipsis takes one code unit, hence the 1. A hit at 100 in a 400-unit line gives
    // start 70 and shift 69, so it lands at 31, after the ellipsis and the 30 units of lead.
    return {cut, start - 1};
}

bool isFenceLine(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && isSpaceUnit(line.at(i)))
        ++i;
    const QStringView rest = QStringView(line).mid(i);
    return rest.startsWith(u"```") || rest.startsWith(u"~~~");
}

// _renderedLines: the line as the reader sees it, or none where it cannot match.
QList<std::optional<QString>> renderedLines(const QStringList& lines)
{
    QList<std::optional<QString>> shown;
    shown.reserve(lines.size());
    // Every line gets an entry, so an index here is also the page's line number. Front matter and
    // fence lines are simply never filled in.
    for (qsizetype i = 0; i < lines.size(); ++i)
        shown.append(std::nullopt);
    qsizetype restStart = 0;
    // Front matter counts only if the very first line opens it and a later one closes it; without
    // a closing line restStart stays 0 and the whole page is read as body.
    if (!lines.isEmpty() && kit::trimJs(lines.first()) == QLatin1String("---")) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString trimmed = kit::trimJs(lines.at(i));
            if (trimmed == QLatin1String("---") || trimmed == QLatin1String("...")) {
                restStart = i + 1;
                break;
            }
        }
    }
    bool inFence = false;
    for (qsizetype i = restStart; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (isFenceLine(line)) {
            inFence = !inFence;
            continue;
        }
        // Inside a fence the text is shown literally, so markup characters there remain
        // searchable.
        shown[i] = inFence ? line : stripMarkdownLine(line);
    }
    return shown;
}

} // namespace

QVariantMap PanelMatch::toMap() const
{
    QVariantList list;
    // The explicit QVariant keeps each pair as one nested element; appending the bare list would
    // splice its two numbers into the outer list.
    for (const Range& range : ranges)
        list.append(QVariant(QVariantList{range.first, range.second}));
    return {{QStringLiteral("line"), line},
            {QStringLiteral("column"), column},
            {QStringLiteral("length"), length},
            {QStringLiteral("text"), text},
            {QStringLiteral("ranges"), list}};
}

PanelMatch PanelMatch::fromMap(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    PanelMatch match;
    match.line = map.value(QStringLiteral("line")).toInt();
    match.column = map.value(QStringLiteral("column")).toInt();
    match.length = map.value(QStringLiteral("length")).toInt();
    match.text = map.value(QStringLiteral("text")).toString();
    for (const QVariant& element : map.value(QStringLiteral("ranges")).toList()) {
        if (element.userType() != QMetaType::QVariantList)
            continue;
        const QVariantList pair = element.toList();
        if (pair.size() == 2)
            match.ranges.append(Range(pair.at(0).toInt(), pair.at(1).toInt()));
    }
    return match;
}

QStringList queryTerms(const QString& query)
{
    const QString lower = query.toLower();
    QStringList terms;
    QString piece;
    const auto flush = [&] {
        if (!piece.isEmpty() && !terms.contains(piece))
            terms.append(piece);
        piece.clear();
    };
    for (const QChar c : lower) {
        if (isSpaceUnit(c))
            flush();
        else
            piece.append(c);
    }
    // The last term is ended by the end of the query, not by a blank. "Foo  bar foo" gives "foo",
    // "bar".
    flush();
    return terms;
}

QList<PanelMatch> findPageMatches(const QString& text, const QString& query, bool rendered)
{
    const QStringList terms = queryTerms(query);
    if (terms.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // Lines ending in CR LF lose the CR; as it is the last unit, the offsets before it do not
    // move.
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    QList<std::optional<QString>> shown;
    if (rendered) {
        shown = renderedLines(lines);
    } else {
        shown.reserve(lines.size());
        for (const QString& line : lines)
            shown.append(line);
    }
    QList<PanelMatch> result;
    for (qsizetype i = 0; i < lines.size() && result.size() < kMaxPanelMatches; ++i) {
        if (!shown.at(i))
            continue;
        const QString& line = *shown.at(i);
        // One term is enough for a line to match; the others need not occur in it.
        const QList<Range> ranges = rangesOf(line, terms);
        if (ranges.isEmpty())
            continue;
        const Excerpt excerpt = window(line, ranges.first().first);
        // Offsets in the rendered line do not fit the stored one: "**foo** bar" is shown as "foo
        // bar" with the hit at 0, but its column is 2. If markup splits the word, as in "f**o**o",
        // the stored line has no hit and column and length stay 0.
        const QList<Range> own = rendered ? rangesOf(lines.at(i), terms) : ranges;
        PanelMatch match;
        match.line = int(i);
        if (!own.isEmpty()) {
            match.column = own.first().first;
            match.length = own.first().second - own.first().first;
        }
        match.text = excerpt.text;
        const int size = int(excerpt.text.size());
        for (const Range& range : ranges) {
            // Hits that begin outside the excerpt are dropped, and one that runs past its end is
            // cut there.
            const int start = range.first - excerpt.shift;
            if (start < 0 || start >= size)
                continue;
            match.ranges.append(Range(start, std::clamp(range.second - excerpt.shift, 0, size)));
        }
        result.append(match);
    }
    return result;
}

QString stripMarkdownLine(const QString& line)
{
    static const QRegularExpression heading = pattern(QStringLiteral("^\\s{0,3}#{1,6}\\s+"));
    static const QRegularExpression quote = pattern(QStringLiteral("^\\s*(>\\s*)+"));
    static const QRegularExpression list = pattern(QStringLiteral("^\\s*([-*+]|\\d+[.)])\\s+(\\[[ xX]\\]\\s+)?"));
    static const QRegularExpression wiki = pattern(QStringLiteral("!?\\[\\[([^\\]|]+)(?:\\|([^\\]]+))?\\]\\]"));
    static const QRegularExpression link = pattern(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)]*\\)"));
    static const QRegularExpression tag = pattern(QStringLiteral("<[^>]+>"));
    static const QRegularExpression strong = pattern(QStringLiteral("(\\*\\*|__|~~)(ANY+?)\\1"));
    static const QRegularExpression emphasis = pattern(QStringLiteral("(?<![\\w*])\\*([^*SPACE][^*]*?)\\*(?!\\w)"));
    static const QRegularExpression code = pattern(QStringLiteral("`([^`]+)`"));
    static const QRegularExpression rule = pattern(QStringLiteral("^\\s*([-*_]\\s*){3,}\\z"));

    QString s = line;
    // Markers go from the outside in, since each pattern is anchored to the line start: "> - [ ]
    // task" loses the quote mark, then the list marker with its checkbox.
    s.remove(heading);
    s.remove(quote);
    s.remove(list);
    {
        QString out;
        qsizetype last = 0;
        // Done by hand because the replacement depends on the match: "[[page|label]]" becomes
        // "label", "[[page]]" becomes "page". last is the end of the part already copied.
        for (auto it = wiki.globalMatch(s); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(s).mid(last, m.capturedStart() - last);
            out += m.capturedLength(2) > 0 ? m.captured(2) : m.captured(1);
            last = m.capturedEnd();
        }
        out += QStringView(s).mid(last);
        s = out;
    }
    s.replace(link, QStringLiteral("\\1"));
    // Tags go before entities are decoded, so an escaped "&lt;b&gt;" survives as the visible
    // "<b>". The ampersand is decoded last so that "&amp;lt;" ends as "&lt;" and is not decoded
    // twice.
    s.remove(tag);
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Double markers go first: "***a***" becomes "*a*" here and "a" in the next step.
    s.replace(strong, QStringLiteral("\\2"));
    s.replace(emphasis, QStringLiteral("\\1"));
    s.replace(code, QStringLiteral("\\1"));
    if (rule.match(s).hasMatch())
        return {};
    return s;
}

int occurrenceBefore(const QString& text, int line, int column, const QString& needle, int start)
{
    qsizetype offset = 0;
    for (int i = 0; i < line; ++i) {
        const qsizetype brk = text.indexOf(QLatin1Char('\n'), offset);
        if (brk < 0)
            return 0;
        offset = brk + 1;
    }
    const qsizetype target = offset + column;
    const QString lower = text.toLower();
    const QString lowerNeedle = needle.toLower();
    if (lowerNeedle.isEmpty() || lower.size() != text.size())
        return 0;
    int count = 0;
    qsizetype from = std::max(0, start);
    for (;;) {
        const qsizetype at = lower.indexOf(lowerNeedle, from);
        if (at < 0 || at >= target)
            break;
        ++count;
        from = at + lowerNeedle.size();
    }
    return count;
}

} // namespace velumo
