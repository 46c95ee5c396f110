/*
 * Checks an insertion-ordered map in three ways: a fixed script of inserts and removals, moves out
 * of a map, and a long pseudo-random run against a plain list that follows the same rules. Those
 * rules are that replacing a value keeps the key's place, while a key that was removed and comes
 * back goes to the end. Copies must not follow later changes of their source.
 */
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
    // Removes 189 of the 200 entries, leaving 0 to 9 and 150. The two new keys inserted afterwards
    // bring the size from 11 to 13.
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
    map.remove("0");
    EXPECT_EQ(copy.size(), 13);
    EXPECT_FALSE(copy == map);
}

TEST(OrderedMap, AMapMovedFromIsEmptyAndUsable)
{
    OrderedMap<QString, int> map;
    for (int i = 0; i < 40; ++i)
        map.insert(QString::number(i), i);
    OrderedMap<QString, int> moved(std::move(map));
    OrderedMap<QString, int> assigned;
    // The target holds an entry before the assignment, so the test also shows that a move replaces
    // the old content instead of adding to it.
    assigned.insert("x", 1);
    assigned = std::move(moved);
    // One map was emptied by the move constructor, the other by move assignment; both must behave
    // as empty.
    for (const OrderedMap<QString, int>* from : {&map, &moved}) {
        EXPECT_EQ(from->size(), 0);
        EXPECT_TRUE(from->isEmpty());
        EXPECT_EQ(from->find("3"), nullptr);
        EXPECT_TRUE(from->begin() == from->end());
    }
    EXPECT_EQ(assigned.size(), 40);
    EXPECT_EQ(*assigned.find("39"), 39);
    EXPECT_FALSE(assigned.contains("x"));
    map.insert("again", 2);
    EXPECT_EQ(map.keys(), QStringList{"again"});
}

TEST(OrderedMap, AgreesWithAPlainListThroughManyChanges)
{
    // Few keys and many changes, so that keys collide, leave, come back and the table is rebuilt often; a
    // copy taken now and then must stay as it was.
    OrderedMap<QString, int> map;
    // The reference: searched linearly, replaced in place, appended to for a new key.
    QList<std::pair<QString, int>> model;
    const auto modelAt = [&](const QString& key) {
        return std::find_if(model.begin(), model.end(), [&](const auto& entry) { return entry.first == key; });
    };
    std::optional<std::pair<OrderedMap<QString, int>, QList<std::pair<QString, int>>>> copy;
    quint32 state = 12345;
    // The fixed start value gives the same run each time, and unsigned overflow just wraps. The
    // low 8 bits are dropped because they repeat with short periods in such a generator. The first
    // call gives the state 3554416254, shifted 13884438, so the first key is 13884438 % 300 =
    // "138".
    const auto next = [&state](quint32 below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    for (int step = 0; step < 20000; ++step) {
        const QString key = QString::number(next(300));
        switch (next(10)) {
        case 0:
        case 1:
        case 2: {
            EXPECT_EQ(map.remove(key), modelAt(key) != model.end());
            if (const auto at = modelAt(key); at != model.end())
                model.erase(at);
            break;
        }
        case 3:
            if (step % 500 == 3) {
                // Walks the model, which stays unchanged until the erase below, so that no
                // iterator into the map is in use while its entries go.
                for (const auto& [entryKey, value] : model) {
                    if (value % 3 == 0)
                        map.remove(entryKey);
                }
                model.erase(std::remove_if(model.begin(), model.end(), [](const auto& e) { return e.second % 3 == 0; }),
                            model.end());
            }
            break;
        case 4:
            if (step % 1000 == 4) {
                copy.emplace(map, model);
                // The argument is 4, 1004 or 2004, so it can be far below the number of entries;
                // no entry may be lost then.
                map.reserve(step % 3000);
            }
            break;
        default: {
            map.insert(key, step);
            if (const auto at = modelAt(key); at != model.end())
                at->second = step;
            else
                model.append({key, step});
        }
        }
        // Comparing everything is slow, so it happens on every 97th step only.
        if (step % 97 == 0) {
            QList<std::pair<QString, int>> entries;
            for (const auto& entry : map)
                entries.append(entry);
            ASSERT_EQ(entries, model) << "step " << step;
            ASSERT_EQ(map.size(), model.size());
            for (int k = 0; k < 300; ++k) {
                const QString probe = QString::number(k);
                const auto at = modelAt(probe);
                ASSERT_EQ(map.contains(probe), at != model.end()) << "step " << step << " key " << k;
                if (at != model.end()) {
                    ASSERT_EQ(*map.find(probe), at->second);
                    // The place of a key must lead to the same value as find does.
                    ASSERT_EQ(*map.atPlace(map.placeOf(probe)), at->second);
                } else {
                    ASSERT_EQ(map.placeOf(probe), -1);
                }
            }
            if (copy) {
                QList<std::pair<QString, int>> copied;
                for (const auto& entry : copy->first)
                    copied.append(entry);
                ASSERT_EQ(copied, copy->second);
            }
        }
    }
}
