/*
 * Pins which # words in a body count as tags, and which stretch of text belongs to each use of a
 * given tag.
 */
#include "markdown/tags.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(InlineTags, Extract)
{
    // A name of digits and punctuation alone is no tag, a final slash is dropped, and repeats are
    // listed once in order of first use.
    const struct {
        const char* body;
        QStringList tags;
    } cases[] = {
        {"#tag/sub/ and #tag/sub", {"tag/sub"}},
        {"#123 #2024-01-01 #1/2 #_", {}},
        {"a#b &#x41; \\#x ##x", {}},
        {"`#x` <a href=\"#y\"> #z", {"z"}},
        {"```\n#in\n```\n#out", {"out"}},
        {"````\n#in\n```\n#out", {"out"}},
        {"~~~\n#in\n```\n#still\n~~~~\n#out", {"out"}},
        {"    #code\n\t#tab\n  #two", {"two"}},
        {"# Title #x", {"x"}},
        {"#na\xC3\xAFve #\xE6\xA0\x87\xE7\xAD\xBE", {QString::fromUtf8("na\xC3\xAFve"), QString::fromUtf8("\xE6\xA0\x87\xE7\xAD\xBE")}},
        {"#a\r\n#b #a", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extractInlineTags(QString::fromUtf8(c.body)), c.tags) << c.body;
}

TEST(InlineTags, Ranges)
{
    using Ranges = QList<TextRange>;
    EXPECT_EQ(inlineTagRanges("a #x b", "x"), (Ranges{{2, 5}}));
    EXPECT_EQ(inlineTagRanges("a #x", "x"), (Ranges{{1, 4}}));
    // A range takes the blank after the tag or, at the end, the one before. Here the first already
    // holds the blank, so the second starts at 3 and they do not overlap.
    EXPECT_EQ(inlineTagRanges("#x #x", "x"), (Ranges{{0, 3}, {3, 5}}));
    EXPECT_EQ(inlineTagRanges("#x/ #xy #x", "x"), (Ranges{{0, 4}, {7, 10}}));
    EXPECT_EQ(inlineTagRanges("`#x` #x", "x", {{0, 4}}), (Ranges{{4, 7}}));
    EXPECT_EQ(inlineTagRanges("#123", "123"), (Ranges{{0, 4}}));
}
