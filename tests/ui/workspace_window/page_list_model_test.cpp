/*
 * Checks that the page list model takes in a new list with as little disturbance as it can: a full
 * reset when the ids, their order or the folder flag change, a single dataChanged signal when only
 * records differ, and no signal when everything is equal. Each table row gives the old and the new
 * list in a short notation that pages() turns into records, and one loop runs every row on a fresh
 * model.
 */
#include "ui/workspace_window/page_list_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace velumo {
namespace {

PageMeta page(const QString& id, const QString& hash = QStringLiteral("sha256:00"))
{
    return PageMeta(id, id + QStringLiteral(".md"), PageFormat::markdown(), false, {}, hash, Timestamp::fromMillis(0),
                    Timestamp::fromMillis(0));
}

// Pages by their ids; an id followed by "'" is that page with another content hash.
QList<PageMeta> pages(const QStringList& ids)
{
    QList<PageMeta> result;
    // For example, "b'" gives the id b with hash sha256:01 and "b" the same id with the default
    // sha256:00, so the two records differ in the hash alone.
    for (const QString& id : ids)
        result << (id.endsWith(QLatin1Char('\'')) ? page(id.chopped(1), QStringLiteral("sha256:01")) : page(id));
    return result;
}

TEST(PageListModel, ResetsOnlyWhenTheRowsChangeAndTellsOfChangedRecords)
{
    const struct {
        const char* name;
        QStringList before;
        QStringList after;
        bool showFolder; // after; before is false
        bool reset;
        // Empty when no signal is expected. One signal spans all changed rows: with rows 0 and 2
        // changed it is {0, 2}, and the unchanged row 1 lies inside the range.
        QList<int> changed; // the rows of the dataChanged signal, first and last
    } cases[] = {
        {"the same records", {"a", "b", "c"}, {"a", "b", "c"}, false, false, {}},
        {"one record changed", {"a", "b", "c"}, {"a", "b'", "c"}, false, false, {1, 1}},
        {"two records changed", {"a", "b", "c", "d"}, {"a'", "b", "c'", "d"}, false, false, {0, 2}},
        {"another order", {"a", "b", "c"}, {"a", "c", "b"}, false, true, {}},
        {"a page more", {"a", "b"}, {"a", "b", "c"}, false, true, {}},
        {"a page less", {"a", "b", "c"}, {"a", "c"}, false, true, {}},
        {"the folder shown", {"a", "b"}, {"a", "b"}, true, true, {}},
        {"still empty", {}, {}, false, false, {}},
    };
    for (const auto& c : cases) {
        PageListModel model;
        model.setPages(pages(c.before), false, {});
        // The spies start after the first fill, so they count the signals of the second setPages()
        // call alone.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        EXPECT_EQ(model.setPages(pages(c.after), c.showFolder, {}), c.reset) << c.name;
        EXPECT_EQ(resets.size(), c.reset ? 1 : 0) << c.name;
        QList<int> changed;
        if (!changes.isEmpty())
            changed = {changes.first().at(0).toModelIndex().row(), changes.first().at(1).toModelIndex().row()};
        EXPECT_EQ(changes.size(), c.changed.isEmpty() ? 0 : 1) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        // Whatever the way, the model holds exactly the new records.
        EXPECT_EQ(model.pages(), pages(c.after)) << c.name;
        QStringList ids;
        for (const PageMeta& meta : model.pages())
            ids << meta.id();
        EXPECT_EQ(model.ids(), ids) << c.name;
        EXPECT_EQ(model.showFolder(), c.showFolder) << c.name;
    }
}

} // namespace
} // namespace velumo
