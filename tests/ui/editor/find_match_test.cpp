#include "ui/editor/find_match.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(FindMatch, LowerCasedLiteralMatchesWithoutOverlaps)
{
    const std::tuple<QString, QString, QList<int>> cases[] = {
        {"aa", "aaaa", {0, 2}},
        {"aa", "aaa", {0}},
        {"abc", "abc Abc aBC", {0, 4, 8}},
        {"", "anything", {}},
        {"x", "", {}},
        {"a.c", "abc a.c", {4}},  // literal, not a pattern
        {q("中文"), q("中文和中文"), {0, 3}},
        // A text whose lower-cased form is longer yields nothing, not even on its other characters.
        {"abc", q("abc İ abc"), {}},
        {q("i̇"), q("İ"), {}},
    };
    for (const auto& [query, text, offsets] : cases)
        EXPECT_EQ(findMatches(query, text), offsets) << qPrintable(query) << " in " << qPrintable(text);
}
