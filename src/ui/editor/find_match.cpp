/*
 * Searches a lower-cased copy of a text and returns where each match starts.
 */
#include "ui/editor/find_match.h"

namespace velumo {

QList<int> findMatches(const QString& lowerQuery, const QString& text)
{
    QList<int> offsets;
    if (lowerQuery.isEmpty() || text.size() < lowerQuery.size())
        return offsets;
    const QString lower = text.toLower();
    // Offsets found in the copy must also hold in the original text.
    if (lower.size() != text.size())
        return offsets;
    int from = 0;
    for (;;) {
        const int at = int(lower.indexOf(lowerQuery, from));
        if (at < 0)
            break;
        offsets.append(at);
        // Skips the whole match: "aa" in "aaaa" gives 0 and 2.
        from = at + int(lowerQuery.size());
    }
    return offsets;
}

} // namespace velumo
