/*
 * Keeps one entry per line in step with the text and puts off the costly work until it is asked
 * for. Three things can be out of date: a line's layout (null), the row starts (from m_rowsValidTo
 * on) and the highlighting (dirty entries, none of them before m_firstDirty). Changes mostly just
 * mark these; layout(), ensureRowStarts() and highlight() renew them. layout() may correct an
 * estimated row count and so move the lines below, while highlight() drops the layout of a line
 * whose formats changed, for the next layout() call to build with the new ones.
 */
#include "kit/codeedit/code_layout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace velumo::kit::codeedit {

namespace {

// Layouts kept before pruneLayouts drops those far from the view.
constexpr int kKeptLayouts = 1200;

bool sameText(const QString& a, const QString& b)
{
    // Unchanged lines usually share their data between the old and new list, which spares
    // comparing characters.
    return a.isSharedWith(b) || a == b;
}

} // namespace

CodeLayout::CodeLayout()
{
    // An empty text is one empty line, so m_lines is never null here and lineAtRow() has a line to
    // clamp to.
    m_lines = std::make_shared<const QStringList>(QStringList{QString()});
    reset(m_lines);
}

CodeLayout::~CodeLayout() = default;

void CodeLayout::setOptions(const Options& options)
{
    const bool same = options.font == m_options.font && options.lineHeight == m_options.lineHeight &&
                      options.wrapWidth == m_options.wrapWidth && options.tabSpaces == m_options.tabSpaces;
    // Without wrapping, the view's width matters only to over-long lines.
    const bool viewWidthMatters = options.wrapWidth <= 0 && options.viewWidth != m_options.viewWidth;
    m_options = options;
    m_charWidth = std::max<qreal>(1, QFontMetricsF(options.font).horizontalAdvance(QLatin1Char('0')));
    if (!same)
        invalidateLayouts(false);
    else if (viewWidthMatters)
        invalidateLayouts(true);
}

// Falls back to estimated rows and widths, since the measured ones belong to the old options.
// Formats and end states stay: they do not depend on font or width.
void CodeLayout::invalidateLayouts(bool longLinesOnly)
{
    for (int i = 0; i < lineCount(); ++i) {
        if (longLinesOnly && m_lines->at(i).size() <= kLongLine)
            continue;
        Entry& entry = m_entries[std::size_t(i)];
        dropLayout(entry);
        entry.measured = false;
        entry.rows = estimateRows(m_lines->at(i));
        // Line i still starts where it did, because its start depends only on the lines above; the
        // starts after it are stale.
        m_rowsValidTo = std::min(m_rowsValidTo, i + 1);
    }
}

// Layouts of entries that live on are dropped through here to keep m_laidOut equal to the number
// held. Rows and width stay, so dropping a layout moves nothing on screen.
void CodeLayout::dropLayout(Entry& entry)
{
    if (entry.layout) {
        entry.layout.reset();
        --m_laidOut;
    }
}

CodeLayout::Entry CodeLayout::makeEntry(const QString& text) const
{
    Entry entry;
    entry.rows = estimateRows(text);
    return entry;
}

qreal CodeLayout::rowWidthFor(const QString& text) const
{
    if (m_options.wrapWidth > 0)
        return m_options.wrapWidth;
    if (text.size() > kLongLine)
        return std::max<qreal>(m_charWidth * 20, m_options.viewWidth);
    // 0 stands for a single unwrapped row. The minimum of 20 characters above keeps an over-long
    // line wrapping at a sensible width while the view has none yet.
    return 0;
}

int CodeLayout::estimateRows(const QString& text) const
{
    const qreal width = rowWidthFor(text);
    if (width <= 0)
        return 1;
    // 250 characters 8 wide in a width of 600 give ceil(3.33) = 4 rows. An empty line still takes
    // one, which keeps the row starts strictly increasing.
    return std::max(1, int(std::ceil(estimateWidth(text) / width)));
}

qreal CodeLayout::estimateWidth(const QString& text) const
{
    return text.size() * m_charWidth;
}

void CodeLayout::reset(const Lines& lines)
{
    m_lines = lines;
    m_entries.clear();
    m_laidOut = 0;
    m_entries.reserve(std::size_t(lines->size()));
    for (const QString& text : *lines)
        m_entries.push_back(makeEntry(text));
    m_rowStart.assign(m_entries.size() + 1, 0);
    // Only the first start, 0, is valid yet; ensureRowStarts() builds on it and m_rowsValidTo must
    // not fall below 1.
    m_rowsValidTo = 1;
    m_preedit.clear();
    countLengths();
    // Set directly instead of through checkLimits(): the new entries are dirty and without formats
    // already, so crossing a limit leaves nothing to mark or clear.
    m_withinLimits = m_textLength <= m_limits.maxTextLength && m_maxLineLength <= m_limits.maxLineLength;
    m_firstDirty = 0;
}

// Trims the common start and end and replaces the entries between them. The old list is read
// through `before`, so that has to be finished before m_lines takes the new one, which may free
// it.
CodeLayout::Changed CodeLayout::update(const Lines& lines)
{
    if (lines == m_lines)
        return {};
    const QStringList& before = *m_lines;
    const QStringList& after = *lines;
    const int oldCount = int(before.size());
    const int newCount = int(after.size());
    const int common = std::min(oldCount, newCount);
    int prefix = 0;
    while (prefix < common && sameText(before.at(prefix), after.at(prefix)))
        ++prefix;
    int suffix = 0;
    // Limited to what the prefix left over, so that no line counts twice among equal lines. From
    // a, a to a, a, a the prefix takes 2, the suffix 0, and one line is inserted at 2.
    while (suffix < common - prefix && sameText(before.at(oldCount - 1 - suffix), after.at(newCount - 1 - suffix)))
        ++suffix;
    const int removed = oldCount - prefix - suffix;
    const int inserted = newCount - prefix - suffix;

    bool longestRemoved = false;
    std::vector<LineHighlighter::StatePtr> oldStates;
    std::vector<int> oldRows;
    for (int i = prefix; i < prefix + removed; ++i) {
        oldRows.push_back(m_entries[std::size_t(i)].rows);
        const int length = int(before.at(i).size());
        m_textLength -= length;
        longestRemoved = longestRemoved || length == m_maxLineLength;
        // Has to come before the erase, which would destroy the layout without lowering m_laidOut.
        dropLayout(m_entries[std::size_t(i)]);
        oldStates.push_back(m_entries[std::size_t(i)].endState);
    }
    m_entries.erase(m_entries.begin() + prefix, m_entries.begin() + prefix + removed);
    std::vector<Entry> added;
    added.reserve(std::size_t(inserted));
    int longestAdded = 0;
    for (int i = 0; i < inserted; ++i) {
        const QString& text = after.at(prefix + i);
        m_textLength += text.size();
        longestAdded = std::max(longestAdded, int(text.size()));
        added.push_back(makeEntry(text));
        // The states the replaced lines ended in, so that highlighting stops as soon as a line ends as
        // before; the last new line is compared with the last replaced one.
        if (i == inserted - 1 && removed > 0)
            added.back().endState = oldStates.back();
        else if (i < removed)
            added.back().endState = oldStates.at(std::size_t(i));
        // A line changed in place most likely keeps its rows: the rows below stay where they were.
        if (inserted == removed)
            added.back().rows = oldRows.at(std::size_t(i));
    }
    m_entries.insert(m_entries.begin() + prefix, std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
    m_textLength += inserted - removed; // line breaks
    m_lines = lines;

    // Only losing a longest line without an equal or longer one coming in needs the full scan.
    // With a maximum of 80, replacing that line by one of 60 scans; replacing it by one of 90 just
    // raises the maximum.
    if (longestRemoved && longestAdded < m_maxLineLength) {
        m_maxLineLength = 0;
        for (const QString& text : after)
            m_maxLineLength = std::max(m_maxLineLength, int(text.size()));
    } else {
        m_maxLineLength = std::max(m_maxLineLength, longestAdded);
    }

    m_rowStart.resize(m_entries.size() + 1);
    // With equal counts the new entries took over the old rows, so the starts still hold; layout()
    // marks them if a line turns out different.
    if (inserted != removed)
        m_rowsValidTo = std::min(m_rowsValidTo, prefix + 1);

    // Highlighting: the replaced lines, or the line after a deletion, start from a state that may differ.
    if (m_firstDirty >= prefix + removed)
        m_firstDirty += inserted - removed;
    else if (m_firstDirty > prefix)
        m_firstDirty = prefix;
    if (prefix < newCount) {
        for (int i = prefix; i < prefix + std::max(inserted, 1) && i < newCount; ++i)
            m_entries[std::size_t(i)].dirty = true;
        m_firstDirty = std::min(m_firstDirty, prefix);
    }
    checkLimits();
    return {prefix, inserted};
}

void CodeLayout::countLengths()
{
    // n lines have n - 1 breaks between them; the maximum covers an empty list.
    m_textLength = std::max<qint64>(0, m_lines->size() - 1);
    m_maxLineLength = 0;
    for (const QString& text : *m_lines) {
        m_textLength += text.size();
        m_maxLineLength = std::max(m_maxLineLength, int(text.size()));
    }
}

void CodeLayout::checkLimits()
{
    const bool within = m_textLength <= m_limits.maxTextLength && m_maxLineLength <= m_limits.maxLineLength;
    // Acts only when a limit is crossed. Coming back within the limits needs a full pass, because
    // clearFormats() has removed the end states as well.
    if (within == m_withinLimits)
        return;
    m_withinLimits = within;
    if (within)
        markAllDirty();
    else
        clearFormats();
}

void CodeLayout::markAllDirty()
{
    for (Entry& entry : m_entries) {
        entry.dirty = true;
        entry.endState.reset();
    }
    m_firstDirty = 0;
}

void CodeLayout::clearFormats()
{
    for (Entry& entry : m_entries) {
        entry.endState.reset();
        if (!entry.formats.isEmpty()) {
            entry.formats.clear();
            dropLayout(entry);
        }
    }
}

bool CodeLayout::isLaidOut(int line) const
{
    return line >= 0 && line < lineCount() && m_entries[std::size_t(line)].layout != nullptr;
}

// Builds the layout on first use. The reference holds until the line's layout is dropped, which
// changed options, an edit, the pre-edit, highlighting or pruning can do.
const QTextLayout& CodeLayout::layout(int line)
{
    Entry& entry = m_entries[std::size_t(line)];
    if (entry.layout)
        return *entry.layout;

    const QString& text = m_lines->at(line);
    auto layout = std::make_unique<QTextLayout>(text, m_options.font);
    const qreal rowWidth = rowWidthFor(text);
    const bool wrap = rowWidth > 0;
    QTextOption option;
    option.setWrapMode(!wrap                     ? QTextOption::NoWrap
                       : text.size() > kLongLine ? QTextOption::WrapAnywhere
                                                 : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(m_charWidth * m_options.tabSpaces);
    // Makes trailing spaces count towards the natural width, and so towards maxWidth().
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);

    QVector<QTextLayout::FormatRange> formats = entry.formats;
    if (!m_preedit.isEmpty() && m_preeditAt.line == line) {
        const int at = std::clamp(m_preeditAt.offset, 0, int(text.size()));
        const int length = int(m_preedit.size());
        layout->setPreeditArea(at, m_preedit);
        QVector<QTextLayout::FormatRange> shifted;
        // Highlight formats are in text offsets, the layout's in positions that include the
        // pre-edit. With a pre-edit of 3 at 5, a range from 2 to 8 becomes 2 to 5 and 8 to 11,
        // leaving the gap to the pre-edit's own formats.
        for (QTextLayout::FormatRange range : formats) {
            const int end = range.start + range.length;
            if (end <= at) {
                shifted.append(range);
            } else if (range.start >= at) {
                range.start += length;
                shifted.append(range);
            } else {
                QTextLayout::FormatRange tail = range;
                range.length = at - range.start;
                tail.start = at + length;
                tail.length = end - at;
                shifted.append(range);
                shifted.append(tail);
            }
        }
        for (QTextLayout::FormatRange range : m_preeditFormats) {
            range.start += at;
            shifted.append(range);
        }
        formats = shifted;
    }
    layout->setFormats(formats);

    const qreal pitch = m_options.lineHeight;
    layout->beginLayout();
    int row = 0;
    qreal width = 0;
    for (;;) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid())
            break;
        // Setting the width is what fills the row, so an unwrapped line needs one too. The height
        // and natural width used below are known only afterwards.
        textLine.setLineWidth(wrap ? rowWidth : 1e7);
        textLine.setPosition(QPointF(0, row * pitch + (pitch - textLine.height()) / 2));
        width = std::max(width, textLine.naturalTextWidth());
        ++row;
    }
    layout->endLayout();

    const int rows = std::max(1, row);
    // Compared before entry.rows is overwritten. The line's own start stays valid; only those
    // below it move.
    if (rows != entry.rows)
        markRowsFrom(line + 1);
    entry.rows = rows;
    entry.measured = true;
    entry.width = width;
    entry.layout = std::move(layout);
    ++m_laidOut;
    return *entry.layout;
}

// Above the threshold all layouts outside the range go at once, while those inside stay even if
// they alone exceed it.
void CodeLayout::pruneLayouts(int keepFirst, int keepLast)
{
    if (m_laidOut <= kKeptLayouts)
        return;
    for (int i = 0; i < lineCount(); ++i) {
        if (i < keepFirst || i > keepLast)
            dropLayout(m_entries[std::size_t(i)]);
    }
}

void CodeLayout::markRowsFrom(int line)
{
    m_rowsValidTo = std::min(m_rowsValidTo, std::max(1, line));
}

// Running sums, extended from the last valid start: rows 1, 3, 2 give the starts 0, 1, 4 and the
// total 6.
void CodeLayout::ensureRowStarts(int upTo)
{
    upTo = std::min(upTo, lineCount());
    for (int i = m_rowsValidTo; i <= upTo; ++i)
        m_rowStart[std::size_t(i)] = m_rowStart[std::size_t(i - 1)] + m_entries[std::size_t(i - 1)].rows;
    m_rowsValidTo = std::max(m_rowsValidTo, upTo + 1);
}

int CodeLayout::rows(int line) const
{
    return m_entries[std::size_t(line)].rows;
}

int CodeLayout::firstRow(int line)
{
    line = std::clamp(line, 0, lineCount());
    ensureRowStarts(line);
    return m_rowStart[std::size_t(line)];
}

int CodeLayout::totalRows()
{
    return firstRow(lineCount());
}

int CodeLayout::lineAtRow(int row)
{
    ensureRowStarts(lineCount());
    const auto begin = m_rowStart.begin();
    const auto end = m_rowStart.begin() + lineCount();
    const int line = int(std::upper_bound(begin, end, row) - begin) - 1;
    return std::clamp(line, 0, lineCount() - 1);
}

// Goes through all lines on each call. Measured widths outlive their layouts, so pruning does not
// change the result.
qreal CodeLayout::maxWidth()
{
    qreal widest = 0;
    for (int i = 0; i < lineCount(); ++i) {
        const Entry& entry = m_entries[std::size_t(i)];
        widest = std::max(widest, entry.measured ? entry.width : estimateWidth(m_lines->at(i)));
    }
    return widest;
}

void CodeLayout::setPreedit(TextPosition position, const QString& text,
                            const QVector<QTextLayout::FormatRange>& formats)
{
    // The old line is dropped before m_preeditAt is overwritten, so that it loses the composed
    // text. Its number is checked because the text may have become shorter since.
    if (!m_preedit.isEmpty() && m_preeditAt.line < lineCount())
        dropLayout(m_entries[std::size_t(m_preeditAt.line)]);
    m_preedit = text;
    m_preeditAt = position;
    m_preeditFormats = formats;
    if (!text.isEmpty() && position.line >= 0 && position.line < lineCount())
        dropLayout(m_entries[std::size_t(position.line)]);
}

// With a pre-edit of 3 at 5, offset 4 stays 4 and offset 5 becomes 8. textOffset() goes back: 8
// gives 5, 10 gives 7, and 6, inside the pre-edit, gives 5.
int CodeLayout::layoutPosition(int line, int offset) const
{
    if (!m_preedit.isEmpty() && line == m_preeditAt.line && offset >= m_preeditAt.offset)
        return offset + int(m_preedit.size());
    return offset;
}

int CodeLayout::textOffset(int line, int position) const
{
    if (m_preedit.isEmpty() || line != m_preeditAt.line || position < m_preeditAt.offset)
        return position;
    return std::max(m_preeditAt.offset, position - int(m_preedit.size()));
}

void CodeLayout::setHighlighter(LineHighlighter* highlighter, HighlightLimits limits)
{
    m_highlighter = highlighter;
    m_limits = limits;
    m_withinLimits = m_textLength <= m_limits.maxTextLength && m_maxLineLength <= m_limits.maxLineLength;
    // Runs even when no highlighting follows, so that neither formats nor end states of the former
    // highlighter remain.
    clearFormats();
    if (highlighting())
        markAllDirty();
}

CodeLayout::Changed CodeLayout::highlight(int until, const QDeadlineTimer& deadline)
{
    if (!highlighting())
        return {};
    const int count = lineCount();
    int first = -1;
    int last = -1;
    int line = m_firstDirty;
    while (line < count && line <= until) {
        Entry& entry = m_entries[std::size_t(line)];
        // The lines before m_firstDirty are up to date, so the end state above can be relied on as
        // the start of this one.
        const LineHighlighter::StatePtr previous = line > 0 ? m_entries[std::size_t(line - 1)].endState : nullptr;
        QVector<QTextLayout::FormatRange> formats;
        LineHighlighter::StatePtr end = m_highlighter->highlightLine(QStringView(m_lines->at(line)), previous, formats);
        entry.dirty = false;
        // Equal formats keep the layout, which saves building it again.
        if (formats != entry.formats) {
            entry.formats = std::move(formats);
            dropLayout(entry);
            if (first < 0)
                first = line;
            last = line;
        }
        // Compared with the stored state before that is replaced. The next line becomes due only
        // if its start changed; otherwise the loop below skips to the next dirty line, possibly
        // past `until`.
        if (!LineHighlighter::sameState(end, entry.endState) && line + 1 < count)
            m_entries[std::size_t(line + 1)].dirty = true;
        entry.endState = std::move(end);
        ++line;
        while (line < count && !m_entries[std::size_t(line)].dirty)
            ++line;
        m_firstDirty = line;
        // Checked after a line is done, so even an expired deadline lets a call finish one due
        // line and pending work moves on.
        if (deadline.hasExpired())
            break;
    }
    if (first < 0)
        return {};
    // Spans from the first to the last changed line; lines between them may be unchanged.
    return {first, last - first + 1};
}

const QVector<QTextLayout::FormatRange>& CodeLayout::formats(int line) const
{
    return m_entries[std::size_t(line)].formats;
}

} // namespace velumo::kit::codeedit
