/*
 * Checks that names sort by the value of their digit runs and Chinese by pinyin, with both
 * argument orders tried.
 */
#include "domain/name_order.h"

#include <gtest/gtest.h>

using namespace velumo;

TEST(NameOrder, NaturalPinyinAwareOrder)
{
    // The last pair overflows 64 bits, so digits cannot be compared as machine integers. For a010
    // and a10 the value ties and the leading zero decides.
    const std::pair<const char*, const char*> ordered[] = {
        {"Page 2", "Page 10"}, {"file", "file1"}, {"A", "a"}, {"a010", "a10"}, {"北京", "上海"},
        {"x99999999999999999999998", "x99999999999999999999999"},
    };
    for (const auto& [first, second] : ordered) {
        EXPECT_LT(compareNames(QString::fromUtf8(first), QString::fromUtf8(second)), 0) << first << " < " << second;
        EXPECT_GT(compareNames(QString::fromUtf8(second), QString::fromUtf8(first)), 0) << second << " > " << first;
    }
    EXPECT_EQ(compareNames(QStringLiteral("same"), QStringLiteral("same")), 0);
}

TEST(NameOrder, SortKeys)
{
    EXPECT_EQ(nameSortKey(QStringLiteral("北京")), QStringLiteral("bei jing"));
    // Spaces part pinyin from Latin text; existing ones are kept, even doubled.
    EXPECT_EQ(nameSortKey(QStringLiteral("Notes 北京Trip")), QStringLiteral("notes bei jing trip"));
    EXPECT_EQ(nameSortKey(QStringLiteral("Plain  Name")), QStringLiteral("plain  name"));
}
