#pragma once
// The texts of a page as the workspace shows them on cards, in the title bar and in the status bar: its
// title, its format's name and badge, the short time of a card, and a plain excerpt of its file.
//
// Everything here is pure except excerptOf, which reads the first bytes of a page file and keeps the
// excerpt in a cache for the whole run (UI thread only). QtCore only.

#include "domain/page_format.h"
#include "domain/timestamp.h"
#include "library/index/page_terms.h" // pageTitle: "notes/plan.md" gives "plan", "a/b.tar.gz" gives "b.tar"

#include <QDateTime>
#include <QString>
#include <optional>

namespace velumo {

class L;


// The name of a format for the status bar: "Markdown", "Plain text" (translated), "JSON", "YAML", or a code
// format's language as stored.
QString formatName(const PageFormat& format, const L& texts);
// The badge of a format on cards: "MD", "TXT", "JSON", "YAML", or a code format's language in upper case.
QString formatBadge(const PageFormat& format);

// The short time of a card, in local time relative to `now`: "Today 09:05", "Yesterday", "Mar 5" in the
// year of `now`, else "Mar 5, 2024" (Chinese "今天 09:05", "昨天", "3月5日", "2024年3月5日"). Days are
// counted between the calendar dates, so a day with a daylight-saving change is still one day. A time in
// the future shows its date.
QString formatTime(Timestamp time, const QDateTime& now, const L& texts);

// A plain one-paragraph excerpt of Markdown text, at most kExcerptLength UTF-16 code units: front matter,
// headings (and lines starting with a tag), fence lines and blank lines are skipped; list markers, task
// boxes and one quote marker are dropped, wiki links become their target, and "*", "_" and "`" vanish.
// Lines are collected until they hold more than 120 code units, then joined with blanks. A surrogate pair
// is never cut in half at the end.
QString excerptFromText(const QString& text);
inline constexpr int kExcerptLength = 160;

// The bytes of a page file an excerpt is made from.
inline constexpr qsizetype kExcerptBytes = 2048;

// Decodes the first bytes of a file: malformed sequences become replacement characters, and a character
// that the prefix cut in two becomes one replacement character.
QString decodePrefix(QByteArray bytes);

// The excerpt of the file at the absolute `file`, read now (at most kExcerptBytes bytes of a regular file,
// as excerptOf); empty when it cannot be read.
QString readExcerpt(const QString& file);

// The excerpt of the page file at `path` below the library root `root`, cached by `path` and reused while
// `hash` (the content hash the file snapshot holds, "" when it has none) is the one it was made for. Reads
// at most kExcerptBytes bytes, and only from a regular file (never through a link, never from a FIFO or a
// device), decoding malformed UTF-8 as replacement characters; a file that cannot be read gives an empty
// excerpt, cached like any other. The cache lives for the whole run and is shared by every library opened
// in it. UI thread only.
QString excerptOf(const QString& root, const QString& path, const QString& hash);

} // namespace velumo
