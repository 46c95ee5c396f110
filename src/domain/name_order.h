#pragma once
// The natural, pinyin-aware order of names that every sorted list of names uses.

#include <QString>

namespace velumo {

// The sort key of a name: lower case, with Chinese characters turned into toneless pinyin syllables
// separated by single blanks. Cached per thread (emptied whole past 50000 names).
QString nameSortKey(const QString& name);

// Negative, zero or positive. Keys are compared run by run: digit runs as whole numbers of any length,
// other runs by UTF-16 code units; then fewer runs first; then the names themselves by code units.
int compareNames(const QString& a, const QString& b);

// compareNames as a strict weak ordering, for std::sort.
inline bool nameLess(const QString& a, const QString& b) { return compareNames(a, b) < 0; }

} // namespace velumo
