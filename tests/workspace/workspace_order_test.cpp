/*
 * Checks page ordering, click selection and the folder colour filter on a bare
 * WorkspaceController, with no library opened. Each test starts with a fresh controller over a
 * temporary folder, and a connection to `changed` counts notifications, so a test can check both
 * the resulting state and how often it was announced. The ordering checks feed ids with made-up
 * times through one helper and depend on what the controller remembers from the previous call, so
 * their sequence matters. The click checks are a table whose rows each get their own controller.
 */
#include "workspace/workspace_controller.h"

#include "support/null_system_trash.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo {

// Gives the tests the folder colours that an open library would have loaded.
struct WorkspaceControllerTestAccess {
    // Writes the member directly, so no controller method runs and no notification is counted.
    static void setFolderColors(WorkspaceController& ctl, FolderColors colors) { ctl.m_folderColors = std::move(colors); }
};

namespace {

// A QSet has no defined iteration order, so sets are compared as sorted lists.
QStringList sorted(const QSet<QString>& set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

class OrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a controller.
        ASSERT_TRUE(m_dir.isValid());
        reset();
    }

    // A new controller; notifications are counted.
    void reset()
    {
        // The previous controller is destroyed by this assignment and its connection ends with it,
        // so the count belongs to the new one alone. Controllers of one test share the same data
        // folder.
        m_ctl = std::make_unique<WorkspaceController>(AppEnv{m_dir.path(), std::make_shared<test::NullSystemTrash>()});
        m_changes = 0;
        QObject::connect(m_ctl.get(), &WorkspaceController::changed, [this] { ++m_changes; });
    }

    // The order of the pages, each with the time given for it.
    QStringList order(const QString& key, const QList<std::pair<QString, qint64>>& pages)
    {
        QStringList ids;
        QHash<QString, qint64> times;
        for (const auto& [id, time] : pages) {
            ids << id;
            times.insert(id, time);
        }
        // `ids` carries the given order, which the hash would lose; the hash only answers the time
        // lookups.
        return m_ctl->orderedIds(key, ids, [&](const QString& id) { return Timestamp::fromMillis(times.value(id)); });
    }

    // Declared before m_ctl and so destroyed after it: the folder outlives the controller that
    // uses it.
    QTemporaryDir m_dir;
    std::unique_ptr<WorkspaceController> m_ctl;
    int m_changes = 0;
};

TEST_F(OrderTest, ListIsSortedOnceAndThenKeepsItsOrder)
{
    // Nothing is remembered yet, so the times alone decide, newest first: b (3), c (2), a (1).
    EXPECT_EQ(order(QStringLiteral("notes"), {{"a", 1}, {"b", 3}, {"c", 2}}), (QStringList{"b", "c", "a"}));
    // Editing keeps places; new pages go on top, newest first; pages gone are dropped.
    EXPECT_EQ(order(QStringLiteral("notes"), {{"a", 9}, {"b", 3}, {"d", 4}, {"e", 5}}),
              (QStringList{"e", "d", "b", "a"}));
    // The controller stored the same result: a's new time 9 did not lift it over b, c is gone, and
    // the new e (5) and d (4) went on top.
    EXPECT_EQ(m_ctl->order(), (QStringList{"e", "d", "b", "a"}));
    // The same pages again, with other times: the same order, whether the pages come in the same order or not.
    EXPECT_EQ(order(QStringLiteral("notes"), {{"a", 1}, {"b", 9}, {"d", 4}, {"e", 5}}),
              (QStringList{"e", "d", "b", "a"}));
    EXPECT_EQ(order(QStringLiteral("notes"), {{"e", 1}, {"a", 9}, {"b", 3}, {"d", 4}}),
              (QStringList{"e", "d", "b", "a"}));
    // A page that left and comes back is new to the list again.
    EXPECT_EQ(order(QStringLiteral("notes"), {{"a", 9}, {"b", 3}, {"e", 5}}), (QStringList{"e", "b", "a"}));
    // d has the oldest time, 1, yet goes on top, because being new to the list counts before its
    // time.
    EXPECT_EQ(order(QStringLiteral("notes"), {{"a", 9}, {"b", 3}, {"d", 1}, {"e", 5}}),
              (QStringList{"d", "e", "b", "a"}));
    EXPECT_EQ(order(QStringLiteral("notes"), {{"a", 9}, {"b", 3}, {"d", 1}, {"e", 5}}),
              (QStringList{"d", "e", "b", "a"}));
    // Another list, and coming back, sort afresh.
    EXPECT_EQ(order(QStringLiteral("#work"), {{"a", 9}, {"b", 3}}), (QStringList{"a", "b"}));
    // Sorted by time again, since `#work` came between: a (9), e (5), d (4), b (3). Here a leads,
    // unlike in the remembered order before.
    EXPECT_EQ(order(QStringLiteral("notes"), {{"a", 9}, {"b", 3}, {"d", 4}, {"e", 5}}),
              (QStringList{"a", "e", "d", "b"}));
    EXPECT_EQ(m_ctl->orderKey(), QStringLiteral("notes"));
    // Pages of the same time keep the order they were given in.
    EXPECT_EQ(order(QStringLiteral("#same"), {{"c", 2}, {"a", 2}, {"b", 2}, {"d", 3}}),
              (QStringList{"d", "c", "a", "b"}));
    // Ordering announces nothing even when it stores a new order, so a listener may ask for it
    // while handling `changed`.
    EXPECT_EQ(m_changes, 0);
}

TEST_F(OrderTest, Clicks)
{
    // Both flags default to false, so {"b"} in the table is a plain click.
    struct Click {
        QString id;
        bool shift = false;
        bool command = false;
    };
    const QStringList visible{"a", "b", "c", "d", "e"};
    // Shift and command clicks leave the selected page alone; only plain clicks move it. In "shift
    // keeps the anchor", b stays the anchor: shift on d picks b to d, then shift on a replaces
    // that run with a to b.
    const struct {
        const char* name;
        QList<Click> clicks;
        QStringList picked;
        std::optional<QString> pageId;
        int lastChanges; // notifications of the last click
    } cases[] = {
        {"shift without anchor or page picks the clicked", {{"c", true}}, {"c"}, std::nullopt, 1},
        {"shift from above picks the run", {{"b"}, {"d", true}}, {"b", "c", "d"}, "b", 1},
        {"shift from below picks the same run", {{"d"}, {"b", true}}, {"b", "c", "d"}, "d", 1},
        {"shift keeps the anchor", {{"b"}, {"d", true}, {"a", true}}, {"a", "b"}, "b", 1},
        {"shift from an anchor outside the list", {{"x"}, {"c", true}}, {"c"}, "x", 1},
        {"command adds to the selected page", {{"b"}, {"d", false, true}}, {"b", "d"}, "b", 1},
        {"command on the selected page alone", {{"b"}, {"b", false, true}}, {}, "b", 1},
        {"command with the page outside the list", {{"x"}, {"c", false, true}}, {"c"}, "x", 1},
        {"command removes a picked page", {{"b"}, {"d", false, true}, {"d", false, true}}, {"b"}, "b", 1},
        {"plain click on the selected page", {{"b"}, {"b"}}, {}, "b", 0},
        {"plain click on the selected page clears picks", {{"b"}, {"d", false, true}, {"b"}}, {}, "b", 1},
        {"plain click on another page", {{"b"}, {"d", false, true}, {"c"}}, {}, "c", 1},
    };
    for (const auto& c : cases) {
        reset();
        for (const Click& click : c.clicks) {
            // Zeroed before every click, so the count left after the loop is that of the last one.
            m_changes = 0;
            m_ctl->clickPage(click.id, visible, click.shift, click.command);
        }
        EXPECT_EQ(sorted(m_ctl->picked()), c.picked) << c.name;
        EXPECT_EQ(m_ctl->pageId(), c.pageId) << c.name;
        EXPECT_EQ(m_changes, c.lastChanges) << c.name;
    }
}

TEST_F(OrderTest, PickedPages)
{
    m_ctl->selectPage(QStringLiteral("x"));
    EXPECT_TRUE(m_ctl->isPicked(QStringLiteral("x")));
    // The selected page stands in for the picks while none were made, but only if it is in the
    // given list.
    EXPECT_EQ(m_ctl->pickedIn({"a", "b"}), QStringList{});
    EXPECT_EQ(m_ctl->pickedIn({"a", "x"}), QStringList{"x"});
    m_changes = 0;
    m_ctl->clearPicked();
    EXPECT_EQ(m_changes, 0);

    // x is selected but not in the visible list, so it does not join the picks: they become d,
    // then d and b.
    m_ctl->clickPage(QStringLiteral("d"), {"a", "b", "c", "d"}, false, true);
    m_ctl->clickPage(QStringLiteral("b"), {"a", "b", "c", "d"}, false, true);
    EXPECT_FALSE(m_ctl->isPicked(QStringLiteral("x")));
    // The answer follows the list passed in, not the order of the clicks.
    EXPECT_EQ(m_ctl->pickedIn({"a", "b", "c", "d"}), (QStringList{"b", "d"}));
    m_ctl->selectPage(QStringLiteral("x"));
    EXPECT_EQ(m_ctl->picked().size(), 2); // the same page: nothing happens
    m_changes = 0;
    m_ctl->clearPicked();
    EXPECT_EQ(m_changes, 1);
    EXPECT_TRUE(m_ctl->picked().isEmpty());
    m_ctl->selectPage(QStringLiteral("y"));
    // One notification from clearing the picks, one from selecting another page.
    EXPECT_EQ(m_changes, 2);
}

TEST_F(OrderTest, ColorFilterExpandsTheFoldersOfItsColour)
{
    WorkspaceControllerTestAccess::setFolderColors(
        *m_ctl, {{"a/b/c", "red"}, {"a/x", "red"}, {"top", "red"}, {"d/e", "blue"}});
    m_ctl->toggleExpanded(QStringLiteral("d"));
    EXPECT_TRUE(m_ctl->isExpanded(QStringLiteral("d")));

    m_changes = 0;
    m_ctl->setColorFilter(QStringLiteral("red"));
    EXPECT_EQ(m_ctl->colorFilter(), QStringLiteral("red"));
    // The parents of the red folders are open: a/b/c gives a and a/b, a/x gives a again, and top
    // has no parent. The folders of the colour are not opened themselves.
    EXPECT_EQ(sorted(m_ctl->filterExpanded()), (QStringList{"a", "a/b"}));
    EXPECT_FALSE(m_ctl->isExpanded(QStringLiteral("d")));
    // Expanding while filtering leaves the saved expansion alone.
    m_ctl->toggleExpanded(QStringLiteral("top"));
    // a was open through the filter, so toggling closes it, while top is added.
    m_ctl->toggleExpanded(QStringLiteral("a"));
    EXPECT_EQ(sorted(m_ctl->filterExpanded()), (QStringList{"a/b", "top"}));
    EXPECT_EQ(sorted(m_ctl->expanded()), QStringList{"d"});
    // The filter itself and the two toggles announce one change each.
    EXPECT_EQ(m_changes, 3);

    // Another colour replaces the filter; the same colour again turns it off.
    m_ctl->setColorFilter(QStringLiteral("blue"));
    // Built afresh from d/e; the toggles made under red are not carried over.
    EXPECT_EQ(sorted(m_ctl->filterExpanded()), QStringList{"d"});
    m_ctl->setColorFilter(QStringLiteral("blue"));
    EXPECT_EQ(m_ctl->colorFilter(), std::nullopt);
    EXPECT_TRUE(m_ctl->filterExpanded().isEmpty());
    EXPECT_TRUE(m_ctl->isExpanded(QStringLiteral("d")));

    // A filter whose colour no folder has any more reads as off.
    m_ctl->setColorFilter(QStringLiteral("blue"));
    // No folder is blue any more. The choice itself is kept and still readable, but the filter
    // counts as off, so the saved expansion applies.
    WorkspaceControllerTestAccess::setFolderColors(*m_ctl, {{"a/x", "red"}});
    EXPECT_EQ(m_ctl->colorFilter(), std::nullopt);
    EXPECT_EQ(m_ctl->chosenColorFilter(), QStringLiteral("blue"));
    EXPECT_TRUE(m_ctl->isExpanded(QStringLiteral("d")));
    m_ctl->setColorFilter(std::nullopt);
    EXPECT_EQ(m_ctl->chosenColorFilter(), std::nullopt);
}

} // namespace
} // namespace velumo
