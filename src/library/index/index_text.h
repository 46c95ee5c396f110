#pragma once
// The text functions the index applies when it writes and when it is queried: CJK characters are set apart
// so that the word tokenizer indexes each of them alone, link targets are reduced to a comparison key, and a
// user's search text becomes an FTS5 query that cannot hold FTS5 syntax.

#include <QString>
#include <optional>

namespace velumo {

// Hiragana, katakana and the Han ideographs with their extensions and compatibility forms; not Hangul.
bool isCjk(char32_t c);

// Every CJK character c becomes " c "; nothing else changes and no blanks are trimmed.
QString segment(const QString& text);

// A link target trimmed, stripped of every leading "/", lower-cased: the key under which links are found.
QString linkKey(const QString& target);

// The FTS5 query for a search text: one quoted phrase per word, joined by " AND ", each phrase matching its
// last token as a prefix unless that token is a CJK character. None when the text has nothing to search for.
std::optional<QString> toFtsQuery(const QString& text);

} // namespace velumo
