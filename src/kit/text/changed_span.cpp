#include "kit/text/changed_span.h"

#include <algorithm>
#include <cstring>

namespace velumo::kit {

namespace {

// memcmp finds a difference far faster than a loop over code units; the last chunk narrows it down.
constexpr qsizetype kChunk = 1024;

qsizetype commonStart(const QChar* a, const QChar* b, qsizetype size)
{
    qsizetype at = 0;
    while (at + kChunk <= size && std::memcmp(a + at, b + at, kChunk * sizeof(QChar)) == 0)
        at += kChunk;
    while (at < size && a[at] == b[at])
        ++at;
    return at;
}

qsizetype commonEnd(const QChar* a, qsizetype aSize, const QChar* b, qsizetype bSize, qsizetype limit)
{
    qsizetype length = 0;
    while (length + kChunk <= limit
           && std::memcmp(a + aSize - length - kChunk, b + bSize - length - kChunk, kChunk * sizeof(QChar)) == 0)
        length += kChunk;
    while (length < limit && a[aSize - length - 1] == b[bSize - length - 1])
        ++length;
    return length;
}

} // namespace

ChangedSpan changedSpan(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = commonStart(before.data(), after.data(), shorter);
    qsizetype end = commonEnd(before.data(), before.size(), after.data(), after.size(), shorter - start);
    // A high surrogate ending the common start belongs with the low one after it, which differs.
    if (start > 0 && before[start - 1].isHighSurrogate())
        --start;
    // A low surrogate beginning the common end belongs with the high one before it.
    if (end > 0 && before[before.size() - end].isLowSurrogate())
        --end;
    return {start, before.size() - end, after.size() - end};
}

qsizetype carryOffset(const ChangedSpan& span, qsizetype offset)
{
    if (offset <= span.start)
        return offset;
    if (offset >= span.beforeEnd)
        return offset - span.beforeEnd + span.afterEnd;
    return span.afterEnd;
}

} // namespace velumo::kit
