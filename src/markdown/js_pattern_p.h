#pragma once
// Patterns of the Markdown text services, written as ECMAScript patterns and compiled for PCRE2.
// Private to src/markdown/.

#include <QRegularExpression>
#include <QString>
#include <functional>

namespace velumo {

// Compiles an ECMAScript pattern (no flags): "\s" becomes ECMAScript's white-space set (in and outside
// bracket expressions) and an unescaped "$" outside brackets anchors at the very end of the text, as it
// does without the multi-line flag. "\d" and "\w" are ASCII in both dialects. Compile each pattern once.
QRegularExpression jsRegex(const QString& pattern);

// Replaces every non-overlapping match, left to right, with what replacement returns for it.
QString replaceAll(const QString& text, const QRegularExpression& pattern,
                   const std::function<QString(const QRegularExpressionMatch&)>& replacement);

// True when text trimmed of the system's blank set is empty.
bool isBlankText(const QString& text);

// The number of leading characters of text that are in ECMAScript's white-space set.
int leadingSpaceCount(const QString& text);

} // namespace velumo
