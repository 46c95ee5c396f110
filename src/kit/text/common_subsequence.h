#pragma once
// The longest common subsequence of two sequences (Myers' O(ND) difference algorithm): which element of
// the first sequence stands for which of the second, the rest being deleted from the first or inserted into
// the second. Used to carry an edit made on one text over to another that differs from it in places.
// Pure; any thread.

#include <optional>
#include <utility>
#include <vector>

namespace velumo::kit {

// One pair per element kept: (index in the first sequence, index in the second), both increasing. None when
// the sequences differ by more than `maxEdits` deletions and insertions (the work grows with their square).
// `equal(i, j)` compares element i of the first sequence with element j of the second.
template <class Equal>
std::optional<std::vector<std::pair<int, int>>> commonSubsequence(int aSize, int bSize, const Equal& equal, int maxEdits)
{
    std::vector<std::pair<int, int>> pairs;
    // The common start and end need no search.
    int head = 0;
    while (head < aSize && head < bSize && equal(head, head))
        ++head;
    int tail = 0;
    while (tail < aSize - head && tail < bSize - head && equal(aSize - 1 - tail, bSize - 1 - tail))
        ++tail;
    for (int i = 0; i < head; ++i)
        pairs.emplace_back(i, i);
    const int n = aSize - head - tail;
    const int m = bSize - head - tail;
    const auto same = [&](int x, int y) { return equal(head + x, head + y); };

    // v[k + offset]: the furthest x reached on diagonal k (y = x - k); one copy of v per number of edits.
    const int limit = std::min(maxEdits, n + m);
    const int offset = limit + 1;
    std::vector<int> v(std::size_t(2 * offset + 1), 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[std::size_t(k - 1 + offset)] < v[std::size_t(k + 1 + offset)]))
                ? v[std::size_t(k + 1 + offset)]
                : v[std::size_t(k - 1 + offset)] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            v[std::size_t(k + offset)] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }
    if (found < 0)
        return std::nullopt;

    // Walk back from the end: each edit is preceded by a run of kept elements (a diagonal "snake").
    std::vector<std::pair<int, int>> middle;
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& before = trace[std::size_t(d - 1)];
        const auto at = [&](int diagonal) { return before[std::size_t(diagonal + d - 1)]; };
        const int k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int previousK = down ? k + 1 : k - 1;
        const int previousX = at(previousK);
        const int snakeX = down ? previousX : previousX + 1;
        while (x > snakeX) {
            --x;
            --y;
            middle.emplace_back(head + x, head + y);
        }
        x = previousX;
        y = previousX - previousK;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        middle.emplace_back(head + x, head + y);
    }
    for (auto it = middle.rbegin(); it != middle.rend(); ++it)
        pairs.push_back(*it);
    for (int i = tail; i > 0; --i)
        pairs.emplace_back(aSize - i, bSize - i);
    return pairs;
}

} // namespace velumo::kit
