/*
 * Turns a pair of texts into a record of the one span that differs, and cuts changed text down to
 * a label. Multiple separate edits come out as a single span, from the first difference to the
 * last. The functions share no state and can be called in any order.
 */
#include "markdown/change_desc.h"

#include <algorithm>

namespace velumo {

QString changeKindName(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::insert: return QStringLiteral("insert");
    case ChangeKind::delete_: return QStringLiteral("delete");
    case ChangeKind::replace: return QStringLiteral("replace");
    case ChangeKind::format: return QStringLiteral("format");
    case ChangeKind::insertBlock: return QStringLiteral("insertBlock");
    case ChangeKind::deleteBlock: return QStringLiteral("deleteBlock");
    case ChangeKind::other: return QStringLiteral("other");
    }
    // The switch has no default, so a new enumerator needs its own case; a value that gets here is
    // undefined behaviour.
    Q_UNREACHABLE();
}

QString ChangeDesc::toString() const
{
    return QStringLiteral("ChangeDesc(ChangeKind.") + changeKindName(kind) + QStringLiteral(", +\"") + inserted +
           QStringLiteral("\", -\"") + removed + QStringLiteral("\")");
}

ChangeDesc describeTextChange(const QString& before, const QString& after)
{
    // Equal texts must leave here, since the last branch below would call them an insert.
    if (before == after)
        return {};
    const int shorter = std::min(before.size(), after.size());
    int prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    // The suffix may not overlap the prefix. For "aa" to "aaa" the prefix takes 2, leaving 0 for
    // the suffix, so "a" is inserted; unbounded, the removed length would be negative.
    int suffix = 0;
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    // Start the change at the whole character, not at the low half of a surrogate pair.
    if (prefix > 0 && prefix < after.size() && after.at(prefix).isLowSurrogate())
        --prefix;
    ChangeDesc desc;
    desc.removed = before.mid(prefix, before.size() - suffix - prefix);
    desc.inserted = after.mid(prefix, after.size() - suffix - prefix);
    if (!desc.removed.isEmpty() && !desc.inserted.isEmpty())
        desc.kind = ChangeKind::replace;
    else if (!desc.removed.isEmpty())
        desc.kind = ChangeKind::delete_;
    else
        desc.kind = ChangeKind::insert;
    return desc;
}

QString changeSnippet(const QString& text, int max)
{
    QString line;
    line.reserve(text.size());
    bool inBlankRun = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue; // the LF that follows becomes the one arrow
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (!inBlankRun)
                line += QLatin1Char(' ');
            inBlankRun = true;
            continue;
        }
        inBlankRun = false;
        line += c == QLatin1Char('\n') ? QChar(0x21B5) : c;
    }
    // A negative max counts as 0, which gives "…" for any non-empty line.
    max = std::max(max, 0);
    int units = 0;
    for (int points = 0; units < line.size(); ++points) {
        // Tested only while text remains, so with max 2 "ab" stays whole and "abc" becomes "ab…".
        if (points == max)
            return line.left(units) + QChar(0x2026);
        units += line.at(units).isHighSurrogate() && units + 1 < line.size() && line.at(units + 1).isLowSurrogate()
                     ? 2
                     : 1;
    }
    return line;
}

} // namespace velumo
