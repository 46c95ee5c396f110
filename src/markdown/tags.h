#pragma once
// Inline tags: "#" followed by letters, numbers, combining marks, "_", "-" or "/", not preceded by a
// letter, number, mark, "_", "/", "&", a backslash or another "#". Positions count UTF-16 code units.
// Pure functions; any thread.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace velumo {

using TextRange = QPair<int, int>; // (start, end), end exclusive

// The distinct inline tag names of a Markdown body (after the front matter), in order of first
// appearance: trailing "/" removed, names of only digits, "_", "-" and "/" skipped; fenced and indented
// code, code spans and HTML tags are not searched.
QStringList extractInlineTags(const QString& body);

// extractInlineTags one line at a time: the tag names on one line of a body, in order and with repeats,
// given the fence character of the fenced code the lines before it left open (null outside one), which it
// moves past the line.
QStringList inlineTagsOfLine(QStringView line, QChar& fence);

// Where the inline tag `tag` stands in `text`, each range widened by one adjoining space (the one after it,
// else the one before it unless the previous range took it), ascending and never overlapping. Occurrences
// starting inside a `skip` range are ignored. Callers delete the ranges from the last to the first.
QList<TextRange> inlineTagRanges(const QString& text, const QString& tag, const QList<TextRange>& skip = {});

} // namespace velumo
