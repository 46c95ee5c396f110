#pragma once
// The code editor control's lines as laid out text: one QTextLayout per line, built when the line is first
// shown and kept while it is near the view, every row (a wrapped part of a line) exactly one line height
// high with the text centred in it, and the highlighting of every line with the state it ends in.
//
// Geometry. Rows are counted from the top of the text; row r spans r × lineHeight to (r + 1) × lineHeight.
// Lines that were never laid out count the rows their length suggests (one without wrapping), so a page of
// tens of thousands of lines opens without laying all of them out; a line's count is exact once it has
// been laid out, and the rows below it move then. Over-long lines (kLongLine) always wrap, anywhere.
//
// Highlighting. Lines whose highlighting is out of date are marked; highlight() works through them from
// the first one on within a deadline, carrying each line's end state to the next line and marking that line
// only when the state changed. An edit marks only the lines it replaced. Beyond the length limits (of the
// whole text or of one line) the text is not highlighted at all.
//
// UI thread only (QTextLayout needs the GUI thread's fonts). Nothing here fails.

#include "kit/codeedit/editing_value.h"
#include "kit/codeedit/line_highlighter.h"

#include <QDeadlineTimer>
#include <QFont>
#include <QTextCharFormat>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace velumo::kit::codeedit {

class CodeLayout {
public:
    struct Options {
        QFont font;
        qreal lineHeight = 20;
        qreal wrapWidth = 0;   // the width rows are wrapped to; 0 or less: no wrapping
        qreal viewWidth = 0;   // the width of the text area, where over-long lines wrap without wrapping
        int tabSpaces = 4;     // a tab stop every this many spaces
    };
    // Lines longer than this wrap anywhere (at the wrap width, or without wrapping at the view width):
    // shaping one row of more characters, or searching word boundaries across them, would stall the view.
    static constexpr int kLongLine = 10'000;
    struct HighlightLimits {
        qint64 maxTextLength = 4'194'304; // characters of the whole text, line breaks counted as one
        int maxLineLength = 1'048'576;
    };
    // The lines [first, first + count) whose look changed.
    struct Changed {
        int first = 0;
        int count = 0;
        bool isEmpty() const { return count <= 0; }
    };

    CodeLayout();
    ~CodeLayout();
    CodeLayout(const CodeLayout&) = delete;
    CodeLayout& operator=(const CodeLayout&) = delete;

    const Options& options() const { return m_options; }
    // Lays every line out again when the font, height or width differ.
    void setOptions(const Options& options);

    // Takes the lines of a new text: everything is laid out and highlighted anew.
    void reset(const Lines& lines);
    // Takes the controller's lines after a change: keeps the layouts and highlighting of the lines at the
    // start and the end that did not change (compared by shared text, then by content) and replaces the
    // others. Answers the replaced range in the new lines (count 0 for a pure deletion).
    Changed update(const Lines& lines);
    const Lines& lines() const { return m_lines; }
    int lineCount() const { return int(m_entries.size()); }

    // The laid-out line (with its highlighting and, on the pre-edit line, the pre-edit).
    const QTextLayout& layout(int line);
    bool isLaidOut(int line) const;
    int laidOutCount() const { return m_laidOut; }
    // Drops the layouts of the lines outside [keepFirst, keepLast] once many are kept.
    void pruneLayouts(int keepFirst, int keepLast);

    // Rows of a line (estimated until laid out), the first row of a line, the line holding a row (clamped
    // to the text) and all rows.
    int rows(int line) const;
    int firstRow(int line);
    int lineAtRow(int row);
    int totalRows();
    // The widest line: measured, or estimated from its length until laid out.
    qreal maxWidth();

    // Pre-edit text an input method is composing at a position (shown in the layout, not in the lines).
    // Formats are relative to the pre-edit text. An empty text removes it.
    void setPreedit(TextPosition position, const QString& text, const QVector<QTextLayout::FormatRange>& formats);
    const QString& preeditText() const { return m_preedit; }
    TextPosition preeditPosition() const { return m_preeditAt; }
    // A text offset of a line as a position in its layout (after the pre-edit when it lies at or past it).
    int layoutPosition(int line, int offset) const;
    // A layout position as a text offset of the line (inside the pre-edit: its start).
    int textOffset(int line, int position) const;

    // Highlighting. Null: none. The highlighter is not owned.
    void setHighlighter(LineHighlighter* highlighter, HighlightLimits limits);
    void setHighlighter(LineHighlighter* highlighter) { setHighlighter(highlighter, HighlightLimits()); }
    // Whether the text is within the limits and a highlighter is set.
    bool highlighting() const { return m_highlighter && m_withinLimits; }
    bool highlightPending() const { return highlighting() && m_firstDirty < lineCount(); }
    // The first line whose highlighting is out of date (lineCount() when none).
    int firstPendingLine() const { return highlighting() ? m_firstDirty : lineCount(); }
    // Highlights out-of-date lines until line `until` is done or the deadline has passed; answers the lines
    // whose formats changed (from the first to the last of them).
    Changed highlight(int until, const QDeadlineTimer& deadline);
    const QVector<QTextLayout::FormatRange>& formats(int line) const;

private:
    struct Entry {
        std::unique_ptr<QTextLayout> layout;
        int rows = 1;
        bool measured = false; // rows and width come from a layout (kept when the layout is dropped)
        qreal width = 0;
        LineHighlighter::StatePtr endState;
        QVector<QTextLayout::FormatRange> formats;
        bool dirty = true;     // highlighting out of date
    };

    Entry makeEntry(const QString& text) const;
    int estimateRows(const QString& text) const;
    qreal rowWidthFor(const QString& text) const;
    qreal estimateWidth(const QString& text) const;
    void invalidateLayouts(bool longLinesOnly);
    void dropLayout(Entry& entry);
    void markRowsFrom(int line);
    void ensureRowStarts(int upTo);
    void countLengths();
    void checkLimits();
    void markAllDirty();
    void clearFormats();

    Options m_options;
    qreal m_charWidth = 8;
    Lines m_lines;
    std::vector<Entry> m_entries;
    std::vector<int> m_rowStart;    // first row of each line; valid below m_rowsValidTo
    int m_rowsValidTo = 0;
    int m_laidOut = 0;

    QString m_preedit;
    TextPosition m_preeditAt;
    QVector<QTextLayout::FormatRange> m_preeditFormats;

    LineHighlighter* m_highlighter = nullptr;
    HighlightLimits m_limits;
    bool m_withinLimits = true;
    qint64 m_textLength = 0;
    int m_maxLineLength = 0;
    int m_firstDirty = 0;
};

} // namespace velumo::kit::codeedit
