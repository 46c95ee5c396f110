#include "kit/text/common_subsequence.h"

#include <QString>
#include <gtest/gtest.h>

using velumo::kit::commonSubsequence;

namespace {

// The kept characters of `a`, as the pairs say, after checking that they pair equal characters in order.
QString kept(const QString& a, const QString& b, int maxEdits = 100)
{
    const auto pairs = commonSubsequence(int(a.size()), int(b.size()), [&](int i, int j) { return a[i] == b[j]; }, maxEdits);
    if (!pairs)
        return QStringLiteral("(none)");
    QString out;
    int lastI = -1;
    int lastJ = -1;
    for (const auto& [i, j] : *pairs) {
        EXPECT_TRUE(i > lastI && j > lastJ && a[i] == b[j]);
        lastI = i;
        lastJ = j;
        out += a[i];
    }
    return out;
}

} // namespace

TEST(CommonSubsequence, KeepsTheLongestRunOfElementsInOrder)
{
    EXPECT_EQ(kept("", ""), "");
    EXPECT_EQ(kept("abc", ""), "");
    EXPECT_EQ(kept("abc", "abc"), "abc");
    EXPECT_EQ(kept("abcabba", "cbabac").size(), 4);
    EXPECT_EQ(kept("- one *two*", "* one _two_ three").size(), 8);
    EXPECT_EQ(kept("xaxbxc", "abc"), "abc");
    // Beyond the edits allowed, no answer.
    EXPECT_EQ(kept("abcdef", "uvwxyz", 5), "(none)");
    EXPECT_EQ(kept("abcdef", "uvwxyz", 12), "");
}
