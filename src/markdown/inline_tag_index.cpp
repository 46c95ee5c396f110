#include "markdown/inline_tag_index.h"

#include "kit/text/changed_span.h"
#include "markdown/tags.h"

#include <QSet>
#include <algorithm>

namespace velumo {

namespace {

qsizetype lineEnd(const QString& body, qsizetype start)
{
    const qsizetype end = body.indexOf(QLatin1Char('\n'), start);
    return end < 0 ? body.size() : end;
}

} // namespace

InlineTagIndex::InlineTagIndex(const QString& body) : m_body(body)
{
    scan(0, -1, QChar(), m_lines);
    collect();
}

void InlineTagIndex::scan(qsizetype from, qsizetype to, QChar fence, std::vector<Line>& out) const
{
    for (qsizetype start = from;;) {
        Line line{start, {}, {}};
        rescan(line, fence);
        out.push_back(std::move(line));
        start = lineEnd(m_body, start) + 1;
        if (start > m_body.size() || start == to)
            return;
    }
}

void InlineTagIndex::rescan(Line& line, QChar& fence) const
{
    line.names = inlineTagsOfLine(QStringView(m_body).mid(line.start, lineEnd(m_body, line.start) - line.start), fence);
    line.fenceAfter = fence;
}

void InlineTagIndex::update(const QString& body)
{
    const kit::ChangedSpan span = kit::changedSpan(m_body, body);
    m_body = body;
    if (span.isEmpty())
        return;
    const auto startsAfter = [](qsizetype position, const Line& line) { return position < line.start; };
    // The first line the change touches, and the first one wholly after it: that one starts behind a line
    // break of the common end, so its text and its place as a line are the same in both versions.
    const auto first = std::upper_bound(m_lines.begin(), m_lines.end(), span.start, startsAfter) - 1;
    const auto kept = std::upper_bound(first, m_lines.end(), span.beforeEnd, startsAfter);
    const qsizetype shift = span.afterEnd - span.beforeEnd;

    std::vector<Line> fresh;
    const QChar fenceBefore = first == m_lines.begin() ? QChar() : (first - 1)->fenceAfter;
    scan(first->start, kept == m_lines.end() ? -1 : kept->start + shift, fenceBefore, fresh);
    QChar oldFence = (kept - 1)->fenceAfter;
    QChar fence = fresh.back().fenceAfter;
    const auto keptAt = kept - m_lines.begin();
    const auto firstAt = first - m_lines.begin();
    for (auto line = m_lines.begin() + keptAt; line != m_lines.end(); ++line)
        line->start += shift;
    // The lines after the change read on from the fence state it leaves, until that is the old one again.
    for (auto line = m_lines.begin() + keptAt; line != m_lines.end() && fence != oldFence; ++line) {
        oldFence = line->fenceAfter;
        rescan(*line, fence);
    }
    m_lines.erase(m_lines.begin() + firstAt, m_lines.begin() + keptAt);
    m_lines.insert(m_lines.begin() + firstAt, std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    collect();
}

void InlineTagIndex::collect()
{
    m_tags.clear();
    QSet<QString> seen;
    for (const Line& line : m_lines) {
        for (const QString& name : line.names) {
            if (!seen.contains(name)) {
                seen.insert(name);
                m_tags << name;
            }
        }
    }
}

} // namespace velumo
