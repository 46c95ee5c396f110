/*
 * Checks reconcile(), which compares a snapshot of the files with the page records and returns a
 * plan: records to update, pages to create, moves, orphans with the time they were first missed,
 * and ids to remove. All input is built in memory, with the current time passed in, so no test
 * depends on a disk or a clock. A record is matched to a file by path first, and a file that
 * nobody claims can then be taken as its moved file by hash. The orphans of one plan are passed to
 * the next call, which is how the waiting time carries over. pickMovedFile(), the choice among
 * several possible targets of a move, is also tested alone.
 */
#include "library/reconcile.h"

#include "domain/ids.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace velumo;

namespace {

const Timestamp kNow = Timestamp::fromMillis(1714558272000);

// The modification time differs from kNow and from the times of the records, so a test can tell
// which of them ended up in a page.
FileEntry file(const QString& path, const QString& hash, FileKind kind = FileKind::page)
{
    return FileEntry{path, kind, 10, Timestamp::fromMicros(1700000000123456), hash};
}

Snapshot snapshotOf(std::initializer_list<FileEntry> entries)
{
    Snapshot snapshot;
    for (const FileEntry& entry : entries)
        snapshot.insert(entry.path, entry);
    return snapshot;
}

// Read-only, a tag and an extra key are all different from what a new page gets, so a field lost
// on the way through a plan shows up.
PageMeta meta(const QString& id, const QString& path, const QString& hash, qint64 createdMillis = 1000)
{
    return PageMeta(id, path, PageFormat::markdown(), true, {"t"}, hash, Timestamp::fromMillis(createdMillis),
                    Timestamp::fromMillis(createdMillis), kit::Json{{"x", 1}});
}

const QString kA = "018f2a4e-1c2b-7a3d-8e4f-00000000000a";
const QString kB = "018f2a4e-1c2b-7a3d-8e4f-00000000000b";

} // namespace

TEST(Reconcile, MovedFileKeepsItsMetadata)
{
    const PageMeta page = meta(kA, "notes/a.md", "sha256:1");
    // Folder, name and extension all change; only the hash links the record to the file.
    const ReconcilePlan plan = reconcile(snapshotOf({file("other/b.txt", "sha256:1")}), {page}, kNow, {});
    ASSERT_EQ(plan.updated.size(), 1);
    const PageMeta& moved = plan.updated.first();
    EXPECT_EQ(moved.id(), kA);
    EXPECT_EQ(moved.path(), "other/b.txt");
    // The format follows the new extension, while everything else belongs to the record and stays.
    EXPECT_EQ(moved.format(), PageFormat::text());
    EXPECT_EQ(moved.tags(), page.tags());
    EXPECT_EQ(moved.createdAt(), page.createdAt());
    // A move is no edit, so the modification time stays that of the record instead of being taken
    // from the file.
    EXPECT_EQ(moved.modifiedAt(), page.modifiedAt());
    EXPECT_EQ(moved.extra(), page.extra());
    EXPECT_TRUE(moved.readOnly());
    EXPECT_EQ(plan.moved.value(kA), std::make_pair(QString("notes/a.md"), QString("other/b.txt")));
    EXPECT_TRUE(plan.created.isEmpty());
    EXPECT_TRUE(plan.orphans.isEmpty());
    EXPECT_TRUE(plan.hasChanges());
}

// One snapshot holds an unchanged page, an edited one, a new one and an attachment, which must not
// become a page.
TEST(Reconcile, NewFilesContentChangesAndUnchangedPages)
{
    const Snapshot files = snapshotOf({file("same.md", "sha256:s"), file("edited.md", "sha256:new"),
                                       file("new.yml", "sha256:n"), file("pic.png", "sha256:p", FileKind::attachment)});
    const ReconcilePlan plan =
        reconcile(files, {meta(kA, "same.md", "sha256:s"), meta(kB, "edited.md", "sha256:old")}, kNow, {});
    ASSERT_EQ(plan.updated.size(), 1);
    EXPECT_EQ(plan.updated.first().id(), kB);
    EXPECT_EQ(plan.updated.first().contentHash(), "sha256:new");
    // An edit takes the file's modification time but leaves the creation time of the record alone.
    EXPECT_EQ(plan.updated.first().modifiedAt(), Timestamp::fromMicros(1700000000123456));
    EXPECT_EQ(plan.updated.first().createdAt(), Timestamp::fromMillis(1000));

    ASSERT_EQ(plan.created.size(), 1);
    const PageMeta& created = plan.created.first();
    EXPECT_TRUE(isValidId(created.id()));
    // The first 13 characters of a version 7 UUID are its 48-bit millisecond time, 12 hex digits
    // and a hyphen. They agree for ids made from the same time; the rest is random.
    EXPECT_TRUE(created.id().startsWith(newUuidV7(kNow).left(13)));
    EXPECT_EQ(created.path(), "new.yml");
    EXPECT_EQ(created.format(), PageFormat::yaml());
    EXPECT_FALSE(created.readOnly());
    EXPECT_TRUE(created.tags().isEmpty());
    EXPECT_EQ(created.contentHash(), "sha256:n");
    // Both times of a new page come from the file, not from the time of the reconciliation.
    EXPECT_EQ(created.createdAt(), Timestamp::fromMicros(1700000000123456));
    EXPECT_EQ(created.modifiedAt(), Timestamp::fromMicros(1700000000123456));
    EXPECT_EQ(created.extra(), kit::Json::object());

    // Without the record that claimed it, edited.md is a new page, so there is nothing to update.
    EXPECT_FALSE(reconcile(files, {meta(kA, "same.md", "sha256:s")}, kNow, {}).updated.size());
}

TEST(Reconcile, OrphansAreKeptSevenDays)
{
    const PageMeta page = meta(kA, "gone.md", "sha256:1");
    const ReconcilePlan first = reconcile({}, {page}, kNow, {});
    EXPECT_EQ(first.orphans.value(kA), kNow);
    // A file that has just gone missing is noted in orphans, but that alone does not count as a
    // change.
    EXPECT_FALSE(first.hasChanges());

    // One microsecond before the limit the record is still kept, and its orphan time stays the
    // first one. If each run renewed that time, the limit would never be reached.
    const Timestamp almost = Timestamp::fromMicros(kNow.micros() + kOrphanKeepMicros - 1);
    EXPECT_EQ(reconcile({}, {page}, almost, first.orphans).orphans.value(kA), kNow);
    // The limit itself already counts as expired: the id moves from orphans to removed.
    const ReconcilePlan late = reconcile({}, {page}, Timestamp::fromMicros(kNow.micros() + kOrphanKeepMicros), first.orphans);
    EXPECT_TRUE(late.orphans.isEmpty());
    EXPECT_EQ(late.removed, QStringList{kA});

    // The file comes back: live again.
    const ReconcilePlan back = reconcile(snapshotOf({file("gone.md", "sha256:1")}), {page}, almost, first.orphans);
    EXPECT_TRUE(back.orphans.isEmpty());
    EXPECT_FALSE(back.hasChanges());
}

TEST(Reconcile, YoungerClaimantWithMatchingHashKeepsThePath)
{
    const PageMeta older = meta(kA, "p.md", "sha256:old", 1000);
    const PageMeta younger = meta(kB, "p.md", "sha256:cur", 2000);
    const Snapshot files = snapshotOf({file("p.md", "sha256:cur")});
    // Both list orders must give the same plan; the choice depends on hash and age, not on which
    // record comes first.
    for (const auto& metas : {QList<PageMeta>{older, younger}, QList<PageMeta>{younger, older}}) {
        const ReconcilePlan plan = reconcile(files, metas, kNow, {});
        EXPECT_TRUE(plan.updated.isEmpty());
        EXPECT_EQ(plan.orphans.keys(), QStringList{kA});
    }
    // Neither matches: the oldest keeps it and takes the new content.
    const ReconcilePlan neither = reconcile(snapshotOf({file("p.md", "sha256:x")}), {younger, older}, kNow, {});
    ASSERT_EQ(neither.updated.size(), 1);
    EXPECT_EQ(neither.updated.first().id(), kA);
    EXPECT_EQ(neither.orphans.keys(), QStringList{kB});
}

// A file that could not be read (an empty hash) keeps the record that claims it as it is; nobody's file, it
// becomes no page.
TEST(Reconcile, UnreadFileKeepsItsRecordAsItIs)
{
    // Nobody claims stranger.md. Its empty hash must not make it the target of a move for the
    // missing gone.md either.
    const Snapshot files = snapshotOf({file("locked.md", ""), file("stranger.md", "")});
    const QList<PageMeta> metas = {meta(kA, "locked.md", "sha256:a"), meta(kB, "gone.md", "sha256:b")};
    const ReconcilePlan plan = reconcile(files, metas, kNow, {});
    EXPECT_TRUE(plan.updated.isEmpty());
    EXPECT_TRUE(plan.created.isEmpty());
    EXPECT_TRUE(plan.moved.isEmpty());
    EXPECT_EQ(plan.orphans.keys(), QStringList{kB});
    EXPECT_FALSE(plan.hasChanges());
}

TEST(Reconcile, AmbiguousMovesAreNotMade)
{
    const PageMeta page = meta(kA, "a/page.md", "sha256:1");
    // Both files have the right hash, but neither has the old name or lies in the old folder. No
    // guess is made: the record is orphaned and both files become new pages.
    const ReconcilePlan ambiguous =
        reconcile(snapshotOf({file("b/one.md", "sha256:1"), file("c/two.md", "sha256:1")}), {page}, kNow, {});
    EXPECT_TRUE(ambiguous.moved.isEmpty());
    EXPECT_EQ(ambiguous.created.size(), 2);
    EXPECT_EQ(ambiguous.orphans.keys(), QStringList{kA});

    // Now one of the two files keeps the name page.md, which settles the choice; the other becomes
    // a new page.
    const ReconcilePlan byName =
        reconcile(snapshotOf({file("b/one.md", "sha256:1"), file("c/page.md", "sha256:1")}), {page}, kNow, {});
    EXPECT_EQ(byName.moved.value(kA)->second, "c/page.md");
    ASSERT_EQ(byName.created.size(), 1);
    EXPECT_EQ(byName.created.first().path(), "b/one.md");
}

// Enough records to be gathered on the thread pool, in shuffled order: the plan is that of each part alone, part
// after part (content changes before moves, as in any plan).
TEST(Reconcile, ManyRecordsGiveThePlansOfTheirParts)
{
    constexpr int kParts = 800; // 6 records each
    Snapshot allFiles;
    QList<PageMeta> allMetas;
    QList<PageMeta> changes, moves;
    QStringList createdPaths, orphanIds;
    kit::OrderedMap<QString, std::pair<QString, QString>> moved;
    for (int k = 0; k < kParts; ++k) {
        const QString p = QString("p%1/").arg(k);
        // Parts lie 100 ms apart and use offsets up to 5, so creation times rise from part to part
        // without overlap: part 2 has 1200 to 1205, part 3 starts at 1300.
        const qint64 t = 1000 + k * 100;
        // Part 3, record 4 gives 34, padded to 000000000034. With n from 1 to 6 no two parts share
        // an id, and the ids sort in part order.
        const auto id = [&](int n) { return QString("018f2a4e-1c2b-7a3d-8e4f-%1").arg(k * 10 + n, 12, 10, QChar('0')); };
        // The part number in the hash keeps a record from matching a moved file of another part,
        // which would make the plans of the parts depend on each other.
        const auto hash = [&](const char* x) { return QString("sha256:%1-%2").arg(x).arg(k); };
        // A kept page, a content change, an older claimant with another hash than its younger rival's (the
        // younger keeps the path, the older is orphaned), a move, an orphan and a new file.
        const Snapshot files = snapshotOf({file(p + "same.md", hash("s")), file(p + "edited.md", hash("new")),
                                           file(p + "both.md", hash("b")), file(p + "moved/m.md", hash("m")),
                                           file(p + "new.md", hash("n"))});
        const QList<PageMeta> metas = {meta(id(1), p + "same.md", hash("s"), t), meta(id(2), p + "edited.md", hash("old"), t + 1),
                                       meta(id(3), p + "both.md", hash("x"), t + 2), meta(id(4), p + "both.md", hash("b"), t + 3),
                                       meta(id(5), p + "m.md", hash("m"), t + 4), meta(id(6), p + "gone.md", hash("g"), t + 5)};
        const ReconcilePlan plan = reconcile(files, metas, kNow, {});
        // Changes and moves are gathered apart because the whole plan lists every content change
        // before the first move.
        for (const PageMeta& update : plan.updated)
            (plan.moved.contains(update.id()) ? moves : changes) << update;
        for (const auto& [page, paths] : plan.moved)
            moved.insert(page, paths);
        for (const PageMeta& created : plan.created)
            createdPaths << created.path();
        orphanIds += plan.orphans.keys();
        EXPECT_TRUE(plan.removed.isEmpty());
        for (const auto& [path, entry] : files)
            allFiles.insert(path, entry);
        allMetas += metas;
    }
    // Makes sure that the parts did produce what they were built for; two orphans each, the older
    // claimant and the page that is gone.
    ASSERT_EQ(changes.size(), kParts);
    ASSERT_EQ(moves.size(), kParts);
    ASSERT_EQ(orphanIds.size(), 2 * kParts);
    // The seed is fixed, but the expectations hold for any order of the records.
    std::mt19937 random(7);
    std::shuffle(allMetas.begin(), allMetas.end(), random);

    const ReconcilePlan whole = reconcile(allFiles, allMetas, kNow, {});
    EXPECT_EQ(whole.updated, changes + moves);
    EXPECT_EQ(whole.moved, moved);
    QStringList wholeCreated;
    for (const PageMeta& created : whole.created)
        wholeCreated << created.path();
    // The order is that in which the files were inserted, with p2/ before p10/; sorting the paths
    // as text would turn those two around.
    EXPECT_EQ(wholeCreated, createdPaths);
    // The orphans come in part order although the records were passed shuffled, so their order
    // cannot be that of the input list.
    EXPECT_EQ(whole.orphans.keys(), orphanIds);
    EXPECT_TRUE(whole.removed.isEmpty());
}

TEST(Reconcile, PickMovedFile)
{
    // The candidates are the paths of the records competing for the files. A single file goes to a
    // single record, but with c/z.md as a rival nobody gets it. Among several files, the one with
    // the old name wins, then the only one in the old folder, where the library root counts as a
    // folder too: x.md goes to z.md, not b/y.md. Two files that fit equally well give no result.
    const struct {
        QString oldPath;
        QStringList files, candidates;
        std::optional<QString> picked;
    } cases[] = {
        {"a/x.md", {}, {"a/x.md"}, std::nullopt},
        {"a/x.md", {"b/y.md"}, {"a/x.md"}, "b/y.md"},
        {"a/x.md", {"b/y.md"}, {"a/x.md", "c/z.md"}, std::nullopt},
        {"a/x.md", {"b/y.md", "c/x.md"}, {"a/x.md"}, "c/x.md"},
        {"a/x.md", {"b/x.md", "c/x.md"}, {"a/x.md"}, std::nullopt},
        {"a/x.md", {"b/y.md", "a/z.md"}, {"a/x.md"}, "a/z.md"},
        {"x.md", {"b/y.md", "z.md"}, {"x.md", "q/x.md"}, "z.md"},
        {"a/x.md", {"a/y.md", "a/z.md"}, {"a/x.md"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickMovedFile(c.oldPath, c.files, c.candidates), c.picked) << c.files.join(' ').toStdString();
}
