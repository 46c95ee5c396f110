#pragma once
// Automatic tidying of a whole Markdown page, and the display width of text in a monospaced view.
//
// autoFormat normalises heading, list and quote markers, renumbers ordered lists, aligns pipe tables,
// fixes the spacing between Chinese or Japanese text and Latin text or punctuation, trims trailing white
// space (keeping two-space hard breaks) and regularises blank lines. Front matter and fenced or indented
// code are left as they are. Lines end at LF, CRLF and a lone CR. A pure function that never fails and
// changes nothing in its own result; the result keeps the text's line ending (CRLF when it holds one
// anywhere, else LF) and ends with one line break, or is empty. Table cells are split at pipes that are
// not escaped and not inside a code span (a backtick run closed by the next run of as many backticks).

#include <QString>

namespace velumo {

QString autoFormat(const QString& text);

// Columns per code point: 2 for Hangul, CJK (radicals through Yi), full-width forms and code points from
// U+1F300 up (emoji and later planes), 1 for any other.
int displayWidth(const QString& text);

} // namespace velumo
