// Carrying an edit over to a block's source text (mergeEdit).
//
// Three texts: the source, `before` (the loaded blocks as the writer writes them) and `after` (the edited
// blocks written the same way). First the lines of `before` are paired with the source lines they stand for:
// equal lines, then lines between those one for one where both sides have as many (or as many lines that
// are not blank, the source's extra blank lines kept apart), the rest in groups. The lines that differ
// between `before` and `after` (the edit) are then placed where their partners stand in the source: a
// changed line whose partner is one source line is merged character by character (the change between the
// two writer's lines put where the same characters stand in the source line); anything else replaces its
// source lines with the `after` lines. Every merged text is read back and compared with `after`.

#include "markdown/wysiwyg/block_merge.h"

#include "kit/text/changed_span.h"
#include "kit/text/common_subsequence.h"
#include "kit/text/text.h"
#include "markdown/wysiwyg/blocks.h"
#include "markdown/wysiwyg/source_split.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace velumo {

namespace {

// Differences beyond these are not searched (the search's memory grows with their square): lines are then
// paired one for one when both texts have as many, else the edit is written as the block's fresh Markdown.
constexpr int kMaxLineEdits = 1000;
constexpr int kMaxCharEdits = 1000;
// How many places inside a line are tried for one change.
constexpr int kMaxPlaces = 16;

// Lines [b1, b2) of `before` and [s1, s2) of the source that stand for each other; either side may be empty.
struct Segment {
    int b1 = 0;
    int b2 = 0;
    int s1 = 0;
    int s2 = 0;
    bool isPair() const { return b2 - b1 == 1 && s2 - s1 == 1; }
};

std::optional<std::vector<std::pair<int, int>>> equalLines(const QStringList& a, const QStringList& b)
{
    std::vector<size_t> ha;
    std::vector<size_t> hb;
    for (const QString& line : a)
        ha.push_back(qHash(line));
    for (const QString& line : b)
        hb.push_back(qHash(line));
    return kit::commonSubsequence(
        int(a.size()), int(b.size()), [&](int i, int j) { return ha[std::size_t(i)] == hb[std::size_t(j)] && a[i] == b[j]; },
        kMaxLineEdits);
}

// The letters and digits of a line: what is left of its text without the Markdown around it.
QString wordsOf(const QString& line)
{
    QString words;
    for (const QChar c : line) {
        if (c.isLetterOrNumber())
            words += c;
    }
    return words;
}

// The segments of `before` and the source, in order, covering both. Equal lines stand for each other; so
// do the lines between them one for one where both sides have as many; else lines with the same letters
// and digits ("# Title" and "Title" over its underline, "- item" and "* item" after a blank line), and the
// rest in groups.
std::optional<std::vector<Segment>> alignLines(const QStringList& before, const QStringList& source)
{
    std::vector<Segment> segments;
    const auto equal = equalLines(before, source);
    if (!equal && before.size() == source.size()) {
        for (int i = 0; i < before.size(); ++i)
            segments.push_back({i, i + 1, i, i + 1});
        return segments;
    }
    if (!equal)
        return std::nullopt;
    const auto rest = [&](int b1, int b2, int s1, int s2) {
        if (b2 - b1 == s2 - s1) {
            for (int i = 0; i < b2 - b1; ++i)
                segments.push_back({b1 + i, b1 + i + 1, s1 + i, s1 + i + 1});
        } else if (b1 == b2 || s1 == s2) {
            for (int b = b1; b < b2; ++b)
                segments.push_back({b, b + 1, s1, s1});
            for (int s = s1; s < s2; ++s)
                segments.push_back({b2, b2, s, s + 1});
        } else {
            segments.push_back({b1, b2, s1, s2});
        }
    };
    const auto gap = [&](int b1, int b2, int s1, int s2) {
        if (b2 - b1 == s2 - s1 || b1 == b2 || s1 == s2) {
            rest(b1, b2, s1, s2);
            return;
        }
        QStringList beforeWords;
        QStringList sourceWords;
        for (int b = b1; b < b2; ++b)
            beforeWords.append(wordsOf(before[b]));
        for (int s = s1; s < s2; ++s)
            sourceWords.append(wordsOf(source[s]));
        const auto same = kit::commonSubsequence(
            int(beforeWords.size()), int(sourceWords.size()),
            [&](int i, int j) { return !beforeWords[i].isEmpty() && beforeWords[i] == sourceWords[j]; }, kMaxLineEdits);
        int b = b1;
        int s = s1;
        for (const auto& [i, j] : same ? *same : std::vector<std::pair<int, int>>()) {
            rest(b, b1 + i, s, s1 + j);
            segments.push_back({b1 + i, b1 + i + 1, s1 + j, s1 + j + 1});
            b = b1 + i + 1;
            s = s1 + j + 1;
        }
        rest(b, b2, s, s2);
    };
    int b = 0;
    int s = 0;
    for (const auto& [i, j] : *equal) {
        gap(b, i, s, j);
        segments.push_back({i, i + 1, j, j + 1});
        b = i + 1;
        s = j + 1;
    }
    gap(b, int(before.size()), s, int(source.size()));
    return segments;
}

// Lines [b1, b2) of `before` replaced by lines [t1, t2) of `after`.
struct Hunk {
    int b1 = 0;
    int b2 = 0;
    int t1 = 0;
    int t2 = 0;
};

// A stretch of `before` lines changed by the edit, widened to whole segments, with the source lines and the
// `after` lines it stands for.
struct Region {
    int b1 = 0;
    int b2 = 0;
    int s1 = 0;
    int s2 = 0;
    int t1 = 0;
    int t2 = 0;
    // Every hunk in it replaces as many lines as it removes, and each of its lines is one source line.
    bool lineForLine = true;
};

// The places of a change inside one line: the change from `beforeLine` to `afterLine` put where the same
// characters stand in `sourceLine`. Pure insertions first, then replacements of the fewest source
// characters.
QStringList placeChange(const QString& beforeLine, const QString& sourceLine, const QString& afterLine)
{
    const kit::ChangedSpan span = kit::changedSpan(beforeLine, afterLine);
    const int p = int(span.start);
    const int q = int(span.beforeEnd);
    const QString inserted = afterLine.mid(span.start, span.afterEnd - span.start);
    const auto pairs = kit::commonSubsequence(
        int(beforeLine.size()), int(sourceLine.size()), [&](int i, int j) { return beforeLine.at(i) == sourceLine.at(j); },
        kMaxCharEdits);
    if (!pairs)
        return {};
    std::vector<int> partner(std::size_t(beforeLine.size()), -1);
    for (const auto& [i, j] : *pairs)
        partner[std::size_t(i)] = j;
    // The source positions where a boundary between characters of `before` may stand.
    const auto low = [&](int k) {
        for (int i = k - 1; i >= 0; --i) {
            if (partner[std::size_t(i)] >= 0)
                return partner[std::size_t(i)] + 1;
        }
        return 0;
    };
    const auto high = [&](int k) {
        for (int i = k; i < int(beforeLine.size()); ++i) {
            if (partner[std::size_t(i)] >= 0)
                return partner[std::size_t(i)];
        }
        return int(sourceLine.size());
    };
    std::vector<std::pair<int, int>> places;
    for (int a = low(p); a <= high(p); ++a) {
        for (int e = std::max(a, low(q)); e <= high(q); ++e) {
            if (p < q || a == e)
                places.emplace_back(a, e);
        }
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& x, const auto& y) { return x.second - x.first < y.second - y.first; });
    QStringList lines;
    for (const auto& [a, e] : places) {
        if (lines.size() == kMaxPlaces)
            break;
        lines.append(sourceLine.left(a) + inserted + sourceLine.mid(e));
    }
    return lines;
}

// A list item line: its indentation, and its marker (a bullet, or "." or ")" after a number).
struct ItemLine {
    QString lead;
    QChar marker;
};

std::optional<ItemLine> itemLine(const QString& line)
{
    thread_local const QRegularExpression item(QStringLiteral("^([ \\t]*)([0-9]{0,9})([-*+.)])(?=[ \\t]|$)"));
    const QRegularExpressionMatch match = item.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const bool ordered = match.capturedLength(2) > 0;
    if (ordered != (match.captured(3) == QLatin1String(".") || match.captured(3) == QLatin1String(")")))
        return std::nullopt;
    return ItemLine{match.captured(1), match.captured(3).at(0)};
}

// What the reader makes of a block's text, with the numbers of ordered items that the reader counts on
// from an earlier item of their list left out: they show the same whatever is written.
Blocks reading(const QString& text)
{
    Blocks blocks = parseBlock(text);
    QHash<int, QChar> open;
    for (Block& block : blocks) {
        auto* item = std::get_if<ListItem>(&block);
        if (!item) {
            open.clear();
            continue;
        }
        for (auto it = open.begin(); it != open.end();)
            it = it.key() > item->indent ? open.erase(it) : std::next(it);
        const auto marker = open.constFind(item->indent);
        const bool counted = marker != open.constEnd() && *marker == item->marker;
        open.insert(item->indent, item->marker);
        if (counted || item->kind != ListKind::ordered)
            item->number = 0;
    }
    return blocks;
}

// How the splitter cuts a text: each block's kind and how its first line opens it. A merged block must be
// cut as its source or as the fresh Markdown was, or it could take in, or run into, the blocks around it
// on the page.
QList<std::pair<BlockKind, BlockStart>> shape(const QString& text)
{
    QList<std::pair<BlockKind, BlockStart>> blocks;
    for (const SourceBlock& block : splitBlocks(text).blocks)
        blocks.append({block.kind, blockStart(block.text.section(QLatin1Char('\n'), 0, 0))});
    return blocks;
}

class Merge {
public:
    Merge(const QString& source, const QString& before, const QString& after)
        : m_source(source.split(QLatin1Char('\n'))), m_before(before.split(QLatin1Char('\n'))),
          m_after(after.split(QLatin1Char('\n')))
    {
    }

    // The regions of the edit in the source; false when the edit cannot be placed.
    bool place()
    {
        const auto segments = alignLines(m_before, m_source);
        const auto kept = equalLines(m_before, m_after);
        if (!segments || !kept)
            return false;
        m_segments = *segments;
        m_keptAs.assign(std::size_t(m_before.size()), -1);
        std::vector<Hunk> hunks;
        int b = 0;
        int t = 0;
        for (const auto& [i, j] : *kept) {
            m_keptAs[std::size_t(i)] = j;
            if (i > b || j > t)
                hunks.push_back({b, i, t, j});
            b = i + 1;
            t = j + 1;
        }
        if (b < m_before.size() || t < m_after.size())
            hunks.push_back({b, int(m_before.size()), t, int(m_after.size())});
        for (const Hunk& hunk : hunks)
            addRegion(hunk);
        return true;
    }

    // The source with every region replaced by its `after` lines, except the lines merged character by
    // character: `choice(line)` gives the text of each of those (in `before` line numbers).
    template <class Choice>
    QString text(const Choice& choice) const
    {
        QStringList out;
        int s = 0;
        for (const Region& region : m_regions) {
            for (; s < region.s1; ++s)
                out.append(m_source[s]);
            if (region.lineForLine) {
                for (int b = region.b1; b < region.b2; ++b) {
                    const int keptAs = m_keptAs[std::size_t(b)];
                    out.append(keptAs >= 0 ? m_source[sourceLineOf(b)] : choice(b));
                }
            } else {
                for (int t = region.t1; t < region.t2; ++t)
                    out.append(inSourceForm(m_after[t], region.b1));
            }
            s = region.s2;
        }
        for (; s < m_source.size(); ++s)
            out.append(m_source[s]);
        return out.join(QLatin1Char('\n'));
    }

    // The `before` lines merged character by character, each with its `after` line.
    QList<std::pair<int, int>> changedLines() const
    {
        QList<std::pair<int, int>> lines;
        for (const Region& region : m_regions) {
            if (!region.lineForLine)
                continue;
            for (int b = region.b1; b < region.b2; ++b) {
                if (m_keptAs[std::size_t(b)] < 0)
                    lines.append({b, region.t1 + (b - region.b1)});
            }
        }
        return lines;
    }

    QStringList placesOf(int b, int t) const { return placeChange(m_before[b], m_source[sourceLineOf(b)], m_after[t]); }
    // The `after` line t written in place of the source line of `before` line b.
    QString freshLine(int b, int t) const { return inSourceForm(m_after[t], b); }

private:
    // A list item line written afresh, with the indentation its list has in the source: that of the
    // nearest item line of `before` (searching outwards from line `near`) with the same indentation and
    // marker, as its source line has it. Written as the writer indents, it could start a list of its own
    // (a nested list indented by four under "*" bullets) or join another.
    QString inSourceForm(const QString& line, int near) const
    {
        const std::optional<ItemLine> fresh = itemLine(line);
        if (!fresh)
            return line;
        for (int distance = 0; distance <= m_before.size(); ++distance) {
            for (const int b : {near - 1 - distance, near + distance}) {
                if (b < 0 || b >= m_before.size())
                    continue;
                const std::optional<ItemLine> written = itemLine(m_before[b]);
                if (!written || written->lead != fresh->lead || written->marker != fresh->marker)
                    continue;
                const int s = sourceLineOf(b);
                const std::optional<ItemLine> source = s >= 0 ? itemLine(m_source[s]) : std::nullopt;
                if (!source || source->marker != fresh->marker)
                    continue;
                return source->lead + line.mid(fresh->lead.size());
            }
        }
        return line;
    }

    int sourceLineOf(int b) const
    {
        for (const Segment& segment : m_segments) {
            if (segment.b1 == b && segment.isPair())
                return segment.s1;
        }
        return -1;
    }

    void addRegion(const Hunk& hunk)
    {
        Region region{hunk.b1, hunk.b2, 0, 0, hunk.t1, hunk.t2, hunk.b2 - hunk.b1 == hunk.t2 - hunk.t1};
        // Widened to the segments the hunk touches (for an insertion: the segment it falls inside).
        for (const Segment& segment : m_segments) {
            const bool touched = hunk.b1 < hunk.b2 ? segment.b1 < hunk.b2 && segment.b2 > hunk.b1
                                                   : segment.b1 < hunk.b1 && segment.b2 > hunk.b1;
            if (!touched)
                continue;
            region.b1 = std::min(region.b1, segment.b1);
            region.b2 = std::max(region.b2, segment.b2);
        }
        // Joined with the region before when they meet.
        if (!m_regions.empty() && region.b1 <= m_regions.back().b2) {
            Region& last = m_regions.back();
            region.b1 = std::min(region.b1, last.b1);
            region.t1 = std::min(region.t1, last.t1);
            region.lineForLine = region.lineForLine && last.lineForLine;
            m_regions.pop_back();
        }
        // The `after` lines: the hunk's, and those kept for the lines it was widened by.
        for (int b = region.b1; b < region.b2; ++b) {
            const int keptAs = m_keptAs[std::size_t(b)];
            if (keptAs >= 0) {
                region.t1 = std::min(region.t1, keptAs);
                region.t2 = std::max(region.t2, keptAs + 1);
            }
        }
        // The source lines: those of the segments inside; for an empty region, the place after the
        // segment that ends where it stands.
        bool any = false;
        int place = 0;
        for (const Segment& segment : m_segments) {
            if (segment.b2 > segment.b1 && segment.b2 <= region.b1)
                place = segment.s2;
            const bool inside = region.b1 < region.b2 && segment.b1 >= region.b1 && segment.b2 <= region.b2
                && (segment.b2 > segment.b1 || (segment.b1 > region.b1 && segment.b1 < region.b2));
            if (!inside)
                continue;
            region.s1 = any ? std::min(region.s1, segment.s1) : segment.s1;
            region.s2 = any ? std::max(region.s2, segment.s2) : segment.s2;
            any = true;
            if (segment.b2 > segment.b1 && !segment.isPair())
                region.lineForLine = false;
            if (segment.b2 == segment.b1)
                region.lineForLine = false;
        }
        if (!any)
            region.s1 = region.s2 = place;
        if (region.b2 - region.b1 != region.t2 - region.t1)
            region.lineForLine = false;
        m_regions.push_back(region);
    }

    QStringList m_source;
    QStringList m_before;
    QStringList m_after;
    std::vector<Segment> m_segments;
    std::vector<int> m_keptAs;
    std::vector<Region> m_regions;
};

} // namespace

QString mergeEdit(const QString& source, const QString& before, const QString& after)
{
    if (source == before)
        return after;
    Merge merge(source, before, after);
    if (!merge.place())
        return after;
    const Blocks wanted = reading(after);
    const auto shapes = {shape(source), shape(after)};
    const auto readsAsWanted = [&](const QString& text) {
        if (text == after)
            return true;
        const auto cut = shape(text);
        return std::find(shapes.begin(), shapes.end(), cut) != shapes.end() && reading(text) == wanted;
    };

    const QList<std::pair<int, int>> changed = merge.changedLines();
    QHash<int, QStringList> places;
    for (const auto& [b, t] : changed)
        places.insert(b, merge.placesOf(b, t));
    const auto afterLineOf = [&](int b) {
        for (const auto& [line, t] : changed) {
            if (line == b)
                return merge.freshLine(b, t);
        }
        return QString();
    };
    // One changed line: each of its places in turn. Several: the first place of each.
    if (changed.size() == 1) {
        for (const QString& line : places.value(changed.first().first)) {
            const QString text = merge.text([&](int) { return line; });
            if (readsAsWanted(text))
                return text;
        }
    } else if (!changed.isEmpty()) {
        const QString text = merge.text([&](int b) {
            const QStringList& lines = places[b];
            return lines.isEmpty() ? afterLineOf(b) : lines.first();
        });
        if (readsAsWanted(text))
            return text;
    }
    // The changed lines as the writer writes them, the other lines kept.
    const QString text = merge.text(afterLineOf);
    return readsAsWanted(text) ? text : after;
}

} // namespace velumo
