#pragma once
// Helpers shared by the block reader, the block writer and the splitter.

#include <QString>

namespace velumo {

// A link or image destination as written between "(" and ")", such that it reads back as `destination`:
// backslashes and "&" that would start a character reference escaped, and in <…> when it holds blanks or
// unbalanced parentheses, begins with "<" or is empty. With `keepPercentEscapes` (an image path, which is
// held with its percent-escapes decoded), a "%" that would start a percent-escape is written as "%25".
QString markdownDestination(const QString& destination, bool keepPercentEscapes = false);

// The Markdown of an image: "!" and the source for an embed ("[[…]]"), else "![alt](destination)" with the
// alt text escaped so that it reads back as the same plain text.
QString markdownImage(const QString& source, const QString& alt);

// The backticks or tildes with which a line opens a code fence, or an empty text: at most three spaces,
// a run of three or more, and after backticks no backtick in the rest of the line.
QString fenceRun(const QString& line);

// Whether a line closes a code fence opened with `run` (the fence's backticks or tildes): at most three
// spaces, a run of the same character at least as long, and nothing but blanks after it.
bool closesFence(const QString& line, const QString& run);

} // namespace velumo
