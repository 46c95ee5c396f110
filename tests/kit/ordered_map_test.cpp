#include "kit/ordered_map.h"

#include <QString>
#include <gtest/gtest.h>

using velumo::kit::OrderedMap;

TEST(OrderedMap, KeepsInsertionOrderThroughReplaceRemoveAndCompaction)
{
    OrderedMap<QString, int> map;
    for (int i = 0; i < 200; ++i)
        map.insert(QString::number(i), i);
    map.insert("5", 50); // replaced in place
    for (int i = 10; i < 200; ++i) {
        if (i != 150)
            map.remove(QString::number(i));
    }
    map.insert("0", -1);
    map.insert("new", 7);
    map.insert("12", 12); // came back: goes to the end
    EXPECT_EQ(map.keys(), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "150", "new", "12"}));
    EXPECT_EQ(*map.find("5"), 50);
    EXPECT_EQ(map.value("0"), -1);
    EXPECT_FALSE(map.value("11"));
    EXPECT_EQ(map.size(), 13);

    const OrderedMap<QString, int> copy = map;
    map.retainIf([](const QString&, int value) { return value % 2 == 0; });
    EXPECT_EQ(map.keys(), QStringList({"2", "4", "5", "6", "8", "150", "12"}));
    EXPECT_EQ(copy.size(), 13);
    EXPECT_FALSE(copy == map);
}
