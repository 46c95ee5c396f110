#pragma once
// The matching rule of find in page, shared by both editors: the query and each searched text are
// lower-cased with full Unicode lower-casing and nothing else is folded; a text whose lower-cased form has
// another length (in UTF-16 units, the unit of every offset) yields no match at all; matches are found
// left to right without overlapping; an empty query matches nothing. Pure.

#include <QList>
#include <QString>

namespace velumo {

// The offsets of the matches of an already lower-cased query in a text.
QList<int> findMatches(const QString& lowerQuery, const QString& text);

} // namespace velumo
