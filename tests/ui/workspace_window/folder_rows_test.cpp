/*
 * Tests the plain functions behind the folder tree, without any widget. Most cases pass a list of
 * folder paths with expansion, counts, colours and filter to buildFolderRows and compare the rows
 * as short strings. The rest cover counting pages per folder on a real library on disk, the guide
 * lines to highlight, the order of colours and tags, and the breaking of chips into lines.
 */
#include "ui/workspace_window/folder_rows.h"

#include "library/library.h"
#include "support/test_files.h"
#include "support/utf8.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo {
namespace {

// A row as "path@depth[pages][+ children][~ dimmed]" for compact expectations.
QStringList describe(const QList<FolderRow>& rows)
{
    QStringList out;
    for (const FolderRow& row : rows) {
        // The root folder's path is empty, so it gets a visible name here.
        QString text = (row.path.isEmpty() ? QStringLiteral("(root)") : row.path) + QLatin1Char('@') + QString::number(row.depth);
        // A count of zero is left out. The parts keep a fixed order, so a dimmed parent without
        // pages reads "plain@0 + ~".
        if (row.pages)
            text += QLatin1Char(' ') + QString::number(row.pages);
        if (row.hasChildren)
            text += QStringLiteral(" +");
        if (row.dimmed)
            text += QStringLiteral(" ~");
        out << text;
    }
    return out;
}

// No filter and an empty filter string are different inputs, hence the optional; the default means
// no filter.
FolderTreeInput input(QStringList folders, QSet<QString> expanded, FolderColors colors = {},
                      std::optional<QString> filter = std::nullopt)
{
    FolderTreeInput in;
    in.folders = std::move(folders);
    in.colors = std::move(colors);
    in.filter = std::move(filter);
    // The set is moved into the closure, which therefore stays usable after this function returns.
    in.isExpanded = [expanded = std::move(expanded)](const QString& folder) { return expanded.contains(folder); };
    return in;
}

// Parents stand before their children, and the expected rows below keep this order.
const QStringList kFolders{QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/c"), QStringLiteral("a/d"),
                           QStringLiteral("e"), QStringLiteral("e/f"), QStringLiteral("e/f/g")};

TEST(FolderRowsTest, WithoutFilterTheRootComesFirstAndExpandedFoldersOpen)
{
    // A folder is shown only when every ancestor is expanded: with just "a/b" in the set, "a" is
    // closed and neither "a/b" nor "a/b/c" appears.
    const struct {
        const char* name;
        QSet<QString> expanded;
        QStringList rows;
    } cases[] = {
        {"all collapsed", {}, {"(root)@0", "a@0 +", "e@0 +"}},
        {"one level", {"a"}, {"(root)@0", "a@0 +", "a/b@1 +", "a/d@1", "e@0 +"}},
        {"deep", {"a", "a/b", "e", "e/f"},
         {"(root)@0", "a@0 +", "a/b@1 +", "a/b/c@2", "a/d@1", "e@0 +", "e/f@1 +", "e/f/g@2"}},
        {"expanded child of a collapsed parent stays hidden", {"a/b"}, {"(root)@0", "a@0 +", "e@0 +"}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(describe(buildFolderRows(input(kFolders, row.expanded))), row.rows) << row.name;
}

TEST(FolderRowsTest, PageCountsAreTheFoldersOwnPages)
{
    FolderTreeInput in = input(kFolders, {QStringLiteral("a")});
    // The empty key is the root. Since only "a" is expanded, the five pages of "a/b/c" show up
    // nowhere, not even added to a parent.
    in.pageCounts = {{QString(), 2}, {QStringLiteral("a/b/c"), 5}, {QStringLiteral("a/d"), 1}};
    // a/b holds no page itself: no count, even though a/b/c has five.
    EXPECT_EQ(describe(buildFolderRows(in)),
              (QStringList{"(root)@0 2", "a@0 +", "a/b@1 +", "a/d@1 1", "e@0 +"}));
}

TEST(FolderRowsTest, PagesAreCountedInTheFolderThatHoldsThem)
{
    QTemporaryDir dir;
    const QString root = test::canonicalPath(dir);
    LibraryStore::create(root, QStringLiteral("lib"));
    // Both .md and .txt files are pages, the .png files are not. "a/bc" begins like "a/b" but must
    // be counted apart from it.
    for (const char* path : {"one.md", "two.txt", "a/b/p.md", "a/b/c/p.md", "a/b/c/q.md", "a/bc/p.md", "中文/页.md",
                             "a/b/c/pic.png", "pics/x.png"})
        test::writeFile(root + QLatin1Char('/') + QString::fromUtf8(path), "x");
    // Folders without pages of their own have no entry at all: "a" and "pics" are absent rather
    // than zero.
    const QHash<QString, int> expected{{QString(), 2},        {QStringLiteral("a/b"), 1}, {QStringLiteral("a/b/c"), 2},
                                       {QStringLiteral("a/bc"), 1}, {QStringLiteral("中文"), 1}};
    EXPECT_EQ(pageCountsByFolder(Library::open(root)), expected);
}

TEST(FolderRowsTest, AFolderWhoseParentIsNotListedNeverAppears)
{
    // "lost" itself is not in the list, so its child has no row to hang from, even though "lost"
    // counts as expanded.
    const QStringList folders{QStringLiteral("x"), QStringLiteral("lost/child")};
    EXPECT_EQ(describe(buildFolderRows(input(folders, {QStringLiteral("lost")}))), (QStringList{"(root)@0", "x@0"}));
}

TEST(FolderRowsTest, ColourFilterCases)
{
    const QStringList folders{QStringLiteral("plain"),       QStringLiteral("plain/red"),  QStringLiteral("plain/red/sub"),
                              QStringLiteral("red"),         QStringLiteral("red/blue"),   QStringLiteral("red/blue/inner"),
                              QStringLiteral("red/uncolored"), QStringLiteral("other")};
    // "plain", "plain/red/sub", "red/blue/inner" and "red/uncolored" have no entry, which lets the
    // cases tell an inherited colour from a missing one.
    const FolderColors colors{{QStringLiteral("plain/red"), QStringLiteral("red")},
                              {QStringLiteral("red"), QStringLiteral("red")},
                              {QStringLiteral("red/blue"), QStringLiteral("blue")},
                              {QStringLiteral("other"), QStringLiteral("green")}};
    // The folders left out, "other" and "red/blue/inner", have no subfolders, so expanding them
    // would change nothing.
    const QSet<QString> all{"plain", "plain/red", "plain/red/sub", "red", "red/blue", "red/uncolored"};
    const struct {
        const char* name;
        std::optional<QString> filter;
        QSet<QString> expanded;
        QStringList rows;
    } cases[] = {
        // No root row; the uncoloured parent of a red folder is dimmed; a subfolder without a colour of its
        // own takes its parent's; the blue folder inside red and everything below it are left out.
        {"red", QStringLiteral("red"), all,
         {"plain@0 + ~", "plain/red@1 +", "plain/red/sub@2", "red@0 +", "red/uncolored@1"}},
        {"red collapsed", QStringLiteral("red"), {}, {"plain@0 + ~", "red@0 +"}},
        {"blue inside red", QStringLiteral("blue"), {"red"}, {"red@0 + ~", "red/blue@1 +"}},
        {"blue expanded", QStringLiteral("blue"), {"red", "red/blue"}, {"red@0 + ~", "red/blue@1 +", "red/blue/inner@2"}},
        {"colour nobody has", QStringLiteral("pink"), all, {}},
    };
    // Expansion still counts under a filter: with nothing expanded, the dimmed "plain" is listed
    // but its red child is not. Under blue, "red" is dimmed because it only leads to "red/blue",
    // whose child "inner" takes blue from it. A colour without folders gives an empty list,
    // without a root row.
    for (const auto& row : cases)
        EXPECT_EQ(describe(buildFolderRows(input(folders, row.expanded, colors, row.filter))), row.rows) << row.name;
}

TEST(FolderRowsTest, GuideHighlightsFollowTheSelectedBranch)
{
    // A row at depth 2 has guides for levels 0 and 1, here standing for "a" and "a/b". A level
    // lights up when its folder is the selected one or contains it, so "a/bc" lights level 0 only.
    // Selecting the root, the empty path, lights none.
    const struct {
        const char* path;
        int depth;
        const char* selected;
        QList<int> levels;
    } cases[] = {
        {"a/b/c", 2, "a/b/c", {0, 1}},   // the row itself is selected: both levels above it
        {"a/b/c", 2, "a/b", {0, 1}},
        {"a/b/c", 2, "a", {0}},
        {"a/b/c", 2, "a/bc", {0}},       // a sibling whose name merely begins the same
        {"a/b/c", 2, "a/b/c/d", {0, 1}}, // selection deeper than the row
        {"a/b/c", 2, "", {}},
        {"x/y", 1, "a", {}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(highlightedGuideLevels(q(row.path), row.depth, q(row.selected)), row.levels) << row.path << " " << row.selected;
}

TEST(FolderRowsTest, SwatchesAndTags)
{
    const FolderColors colors{{QStringLiteral("x"), QStringLiteral("pink")},
                              {QStringLiteral("y"), QStringLiteral("red")},
                              {QStringLiteral("z"), QStringLiteral("pink")}};
    // Pink is used twice but listed once, and red comes first although the folder with pink sorts
    // before it.
    EXPECT_EQ(colorsInUse(colors), (QStringList{QStringLiteral("red"), QStringLiteral("pink")}));
    EXPECT_TRUE(colorsInUse({}).isEmpty());

    const QMap<QString, int> tags{{QStringLiteral("b"), 1}, {QStringLiteral("A"), 2}, {q("中文"), 3}, {QStringLiteral("a2"), 1},
                                  {QStringLiteral("a10"), 1}};
    const QStringList sorted = sortedTags(tags);
    EXPECT_EQ(sorted.size(), 5);
    // The digits compare as numbers: as plain text "a10" would come before "a2". The order of the
    // other tags is not pinned.
    EXPECT_LT(sorted.indexOf(QStringLiteral("a2")), sorted.indexOf(QStringLiteral("a10")));
}

TEST(FolderRowsTest, ChipsFlowInLines)
{
    using Lines = QList<QList<int>>;
    // Widths, line width and gap: 40 + 5 + 40 = 85 fits in 100, while a third chip would need 130
    // and starts a new line.
    EXPECT_EQ(flowLines({40, 40, 40}, 100, 5), (Lines{{0, 1}, {2}}));
    // 40 + 5 + 55 = 100, so the limit itself still fits.
    EXPECT_EQ(flowLines({40, 55}, 100, 5), (Lines{{0, 1}}));   // exactly full
    // A chip wider than the line is kept and gets a line to itself; the next two need 65 and share
    // one.
    EXPECT_EQ(flowLines({150, 30, 30}, 100, 5), (Lines{{0}, {1, 2}}));
    // No chips give no lines, not one empty line.
    EXPECT_EQ(flowLines({}, 100, 5), Lines{});
}

} // namespace
} // namespace velumo
