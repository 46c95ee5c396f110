/*
 * Runs view queries against a real temporary library and its search index and compares the
 * returned page paths, order included. The fixture writes seven files, turns one into an orphan
 * and then syncs the index, so each test starts from six live pages. A test fills a ViewQuery and
 * hands it to pathsOf, which wraps it in a SmartView, waits for evaluateView and collects the
 * paths.
 */
#include "library/session/view_evaluation.h"

#include "kit/async/wait_for.h"
#include "library/index/search_index.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// One day in microseconds, the unit setModified and Timestamp::fromMicros take here.
constexpr qint64 kDay = 86'400'000'000;

struct ViewFixture : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path() + "/lib";
    std::optional<Library> library;
    std::shared_ptr<SearchIndex> index;

    ViewFixture()
    {
        // name → the day of its modification time
        const std::pair<const char*, int> files[] = {
            {"Work/a.md", 10}, {"Work/2024/b.md", 9}, {"Workshop/c.md", 8}, {"s.py", 7},
            {"t.js", 6},       {"n.txt", 5},          {"gone.md", 4},
        };
        const QHash<QString, QByteArray> texts = {
            {"Work/a.md", "apple #fruit/red"}, {"Work/2024/b.md", "banana #fruit"}, {"Workshop/c.md", "cherry #tree"}};
        // A file without a text of its own contains its path, so none is empty.
        for (const auto& [path, day] : files) {
            writeFile(root + '/' + path, texts.value(path, path));
            setModified(root + '/' + path, day * kDay);
        }
        LibraryStore::create(root, QStringLiteral("库"));
        // gone.md must still exist when the library is opened: only a page the library already
        // knows can become an orphan.
        library.emplace(Library::open(root));
        QFile::remove(root + "/gone.md");
        library->refresh(); // gone.md is an orphan now
        index = kit::waitFor(SearchIndex::open(dir.path() + "/index.db"));
        kit::waitFor(index->sync(*library));
    }
    // The index is closed while the library and the temporary folder still exist; members are
    // destroyed only after this body.
    ~ViewFixture() override { kit::waitFor(index->close()); }

    QStringList pathsOf(const ViewQuery& query, ViewSortBy sortBy = ViewSortBy::name, bool descending = false)
    {
        const SmartView view(QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-0123456789ab"), "v", query, sortBy, descending);
        QStringList paths;
        // The clock stands at day 11, one day after the newest file, so day limits give the same
        // pages on every run.
        for (const PageMeta& meta : kit::waitFor(evaluateView(view, *library, *index, [] { return Timestamp::fromMicros(11 * kDay); })))
            paths << meta.path();
        return paths;
    }
};

ViewQuery formats(QStringList ids)
{
    ViewQuery query;
    query.formats = std::move(ids);
    return query;
}

TEST_F(ViewFixture, FormatsAndFolders)
{
    EXPECT_EQ(pathsOf(formats({"code"})), (QStringList{"s.py", "t.js"}));
    EXPECT_EQ(pathsOf(formats({"code:python"})), QStringList{"s.py"});
    // Names are compared without their folders: a.md comes before 2024/b.md, which an order by
    // whole path would reverse.
    EXPECT_EQ(pathsOf(formats({"markdown", "text"})), (QStringList{"Work/a.md", "Work/2024/b.md", "Workshop/c.md", "n.txt"}));

    ViewQuery query;
    // A folder covers its subfolders but is matched as a whole name, so Workshop stays out.
    query.folders = QStringList{"Work"};
    EXPECT_EQ(pathsOf(query), (QStringList{"Work/a.md", "Work/2024/b.md"}));
    query.folders = QStringList{"Workshop", "Work/2024"};
    EXPECT_EQ(pathsOf(query), (QStringList{"Work/2024/b.md", "Workshop/c.md"}));
}

TEST_F(ViewFixture, ModifiedWithinDaysAndTheOrderByTime)
{
    ViewQuery query;
    // The limit is inclusive: 11 - 3 = 8 keeps c.md from day 8 and drops s.py from day 7.
    query.modifiedWithinDays = 3; // since day 8
    EXPECT_EQ(pathsOf(query, ViewSortBy::modifiedAt, false), (QStringList{"Workshop/c.md", "Work/2024/b.md", "Work/a.md"}));
    EXPECT_EQ(pathsOf(query, ViewSortBy::modifiedAt, true), (QStringList{"Work/a.md", "Work/2024/b.md", "Workshop/c.md"}));

    // A huge day count keeps every page instead of overflowing into the future; the orphan is never listed.
    for (const qint64 days : {std::numeric_limits<qint64>::max(), qint64(106'751'991)}) {
        // 106'751'991 is the largest day count whose microseconds still fit into a qint64; one day
        // more would overflow.
        query.modifiedWithinDays = days;
        EXPECT_EQ(pathsOf(query, ViewSortBy::modifiedAt, true),
                  (QStringList{"Work/a.md", "Work/2024/b.md", "Workshop/c.md", "s.py", "t.js", "n.txt"}));
    }
    // The limit is now day 11 itself, and the newest file is from day 10.
    query.modifiedWithinDays = 0;
    EXPECT_TRUE(pathsOf(query).isEmpty());
}

TEST_F(ViewFixture, TextAndTags)
{
    const auto text = [](const char* words) {
        ViewQuery query;
        query.text = QString::fromUtf8(words);
        return query;
    };
    EXPECT_EQ(pathsOf(text("apple")), QStringList{"Work/a.md"});
    EXPECT_EQ(pathsOf(text(" \t")).size(), 6); // blanks only: no condition
    EXPECT_TRUE(pathsOf(text("。，")).isEmpty()); // nothing to search for: no pages

    ViewQuery query;
    query.tagsAll = QStringList{"fruit"}; // nested tags count
    EXPECT_EQ(pathsOf(query), (QStringList{"Work/a.md", "Work/2024/b.md"}));
    // The single tag fruit/red of a.md meets both conditions, while b.md has only the parent tag.
    query.tagsAll = QStringList{"fruit", "fruit/red"};
    EXPECT_EQ(pathsOf(query), QStringList{"Work/a.md"});
    query.tagsAll.clear();
    query.tagsAny = QStringList{"fruit/red", "tree", "missing"};
    EXPECT_EQ(pathsOf(query), (QStringList{"Work/a.md", "Workshop/c.md"}));
    // Only b.md contains the word, but its tag fruit is not among the three accepted ones.
    query.text = "banana"; // the criteria combine with "and"
    EXPECT_TRUE(pathsOf(query).isEmpty());
}

TEST_F(ViewFixture, AnEmptyQueryListsEveryLivePageByName)
{
    EXPECT_EQ(pathsOf(ViewQuery(), ViewSortBy::name, true), (QStringList{"t.js", "s.py", "n.txt", "Workshop/c.md", "Work/2024/b.md", "Work/a.md"}));
}

} // namespace
