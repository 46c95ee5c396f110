/*
 * Checks how the difference between two texts is described as one insertion, deletion or
 * replacement, and how changed text is shortened to a one-line snippet.
 */
#include "markdown/change_desc.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(ChangeDesc, DescribeTextChange)
{
    struct Case {
        const char* before;
        const char* after;
        ChangeDesc expected;
    };
    // Equal texts give the kind "other" with both sides empty. In "aa" to "aaa" the shared start
    // and the shared end must not overlap, which leaves exactly one inserted "a".
    const Case cases[] = {
        {"abc", "abc", {ChangeKind::other, {}, {}}},
        {"abc", "abXc", {ChangeKind::insert, q("X"), {}}},
        {"abc", "ac", {ChangeKind::delete_, {}, q("b")}},
        {"abc", "aXc", {ChangeKind::replace, q("X"), q("b")}},
        {"aa", "aaa", {ChangeKind::insert, q("a"), {}}},
        {"", "new", {ChangeKind::insert, q("new"), {}}},
        {"old", "", {ChangeKind::delete_, {}, q("old")}},
        // 😀 (D83D DE00) and 😁 (D83D DE01) share their high surrogate: the change starts with it.
        {"a😀", "a😁", {ChangeKind::replace, q("😁"), q("😀")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeTextChange(q(c.before), q(c.after)), c.expected) << c.before << " -> " << c.after;
    EXPECT_EQ(describeTextChange(q("abc"), q("abXc")).toString(), q("ChangeDesc(ChangeKind.insert, +\"X\", -\"\")"));
}

TEST(ChangeDesc, ChangeSnippet)
{
    EXPECT_EQ(changeSnippet(q("hello\nworld")), q("hello↵world"));
    // The default limit is 16 characters: 20 letters are cut to 16 and an ellipsis, while exactly
    // 16 stay whole.
    EXPECT_EQ(changeSnippet(q("abcdefghijklmnopqrst")), q("abcdefghijklmnop…"));
    EXPECT_EQ(changeSnippet(q("abcdefghijklmnop")), q("abcdefghijklmnop"));
    // A run of spaces and tabs becomes one space, and each CRLF a single arrow.
    EXPECT_EQ(changeSnippet(q("a \t  b\r\n\r\nc")), q("a b↵↵c"));
    // Code points outside the basic plane count once and are never cut in half.
    EXPECT_EQ(changeSnippet(q("😀😀😀"), 2), q("😀😀…"));
    EXPECT_EQ(changeSnippet(q("0123456789ab"), 10), q("0123456789…"));
}
