#pragma once
// Page matches: the lines of a page's text that contain a quick-panel query, each as a short excerpt with
// its hits highlighted, and the occurrence count that lets an editor find a chosen hit again.
//
// A page shown in the rich-text editor is matched as the reader sees it (without front matter, fence lines
// and Markdown markup); every other page line by line as stored. All offsets and lengths count UTF-16
// code units. Pure functions, any thread; none of them throws.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velumo {

// One matching line of one page.
struct PanelMatch {
    int line = 0;         // 0-based index of the line in the page's text (lines split at "\n")
    int column = 0;       // offset of the first hit in the page's own line
    int length = 0;       // length of that hit
    QString text;         // the excerpt shown for the line
    QList<QPair<int, int>> ranges; // highlights inside `text`, [start, end)

    bool operator==(const PanelMatch&) const = default;

    // The map sent over the panel channel: line, column, length, text, ranges (each a two-element list).
    QVariantMap toMap() const;
    // Reads a map; missing keys give 0 or empty, and a range that is not a list of two elements is skipped.
    static PanelMatch fromMap(const QVariant& value);
};

// At most this many matches per page.
inline constexpr int kMaxPanelMatches = 200;

// The query's distinct terms: lower-cased, split at runs of blanks (the ECMAScript set, so U+3000 and
// U+00A0 split too), in order of first appearance.
QStringList queryTerms(const QString& query);

// The matching lines of a page's text, in line order, at most kMaxPanelMatches.
QList<PanelMatch> findPageMatches(const QString& text, const QString& query, bool rendered);

// One line with its Markdown markup removed (heading, quote and list markers, links, tags, entities,
// emphasis, code spans; a thematic break becomes empty).
QString stripMarkdownLine(const QString& line);

// How many case-insensitive occurrences of `needle` begin at or after `start` and before the position
// (line, column) of `text`; 0 for an empty needle, a line beyond the text, or a text whose lower-case
// form has another length.
int occurrenceBefore(const QString& text, int line, int column, const QString& needle, int start);

} // namespace velumo
