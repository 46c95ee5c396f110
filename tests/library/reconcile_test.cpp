#include "library/reconcile.h"

#include "domain/ids.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

const Timestamp kNow = Timestamp::fromMillis(1714558272000);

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
    const ReconcilePlan plan = reconcile(snapshotOf({file("other/b.txt", "sha256:1")}), {page}, kNow, {});
    ASSERT_EQ(plan.updated.size(), 1);
    const PageMeta& moved = plan.updated.first();
    EXPECT_EQ(moved.id(), kA);
    EXPECT_EQ(moved.path(), "other/b.txt");
    EXPECT_EQ(moved.format(), PageFormat::text());
    EXPECT_EQ(moved.tags(), page.tags());
    EXPECT_EQ(moved.createdAt(), page.createdAt());
    EXPECT_EQ(moved.modifiedAt(), page.modifiedAt());
    EXPECT_EQ(moved.extra(), page.extra());
    EXPECT_TRUE(moved.readOnly());
    EXPECT_EQ(plan.moved.value(kA), std::make_pair(QString("notes/a.md"), QString("other/b.txt")));
    EXPECT_TRUE(plan.created.isEmpty());
    EXPECT_TRUE(plan.orphans.isEmpty());
    EXPECT_TRUE(plan.hasChanges());
}

TEST(Reconcile, NewFilesContentChangesAndUnchangedPages)
{
    const Snapshot files = snapshotOf({file("same.md", "sha256:s"), file("edited.md", "sha256:new"),
                                       file("new.yml", "sha256:n"), file("pic.png", "sha256:p", FileKind::attachment)});
    const ReconcilePlan plan =
        reconcile(files, {meta(kA, "same.md", "sha256:s"), meta(kB, "edited.md", "sha256:old")}, kNow, {});
    ASSERT_EQ(plan.updated.size(), 1);
    EXPECT_EQ(plan.updated.first().id(), kB);
    EXPECT_EQ(plan.updated.first().contentHash(), "sha256:new");
    EXPECT_EQ(plan.updated.first().modifiedAt(), Timestamp::fromMicros(1700000000123456));
    EXPECT_EQ(plan.updated.first().createdAt(), Timestamp::fromMillis(1000));

    ASSERT_EQ(plan.created.size(), 1);
    const PageMeta& created = plan.created.first();
    EXPECT_TRUE(isValidId(created.id()));
    EXPECT_TRUE(created.id().startsWith(newUuidV7(kNow).left(13)));
    EXPECT_EQ(created.path(), "new.yml");
    EXPECT_EQ(created.format(), PageFormat::yaml());
    EXPECT_FALSE(created.readOnly());
    EXPECT_TRUE(created.tags().isEmpty());
    EXPECT_EQ(created.contentHash(), "sha256:n");
    EXPECT_EQ(created.createdAt(), Timestamp::fromMicros(1700000000123456));
    EXPECT_EQ(created.modifiedAt(), Timestamp::fromMicros(1700000000123456));
    EXPECT_EQ(created.extra(), kit::Json::object());

    EXPECT_FALSE(reconcile(files, {meta(kA, "same.md", "sha256:s")}, kNow, {}).updated.size());
}

TEST(Reconcile, OrphansAreKeptSevenDays)
{
    const PageMeta page = meta(kA, "gone.md", "sha256:1");
    const ReconcilePlan first = reconcile({}, {page}, kNow, {});
    EXPECT_EQ(first.orphans.value(kA), kNow);
    EXPECT_FALSE(first.hasChanges());

    const Timestamp almost = Timestamp::fromMicros(kNow.micros() + kOrphanKeepMicros - 1);
    EXPECT_EQ(reconcile({}, {page}, almost, first.orphans).orphans.value(kA), kNow);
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

TEST(Reconcile, AmbiguousMovesAreNotMade)
{
    const PageMeta page = meta(kA, "a/page.md", "sha256:1");
    const ReconcilePlan ambiguous =
        reconcile(snapshotOf({file("b/one.md", "sha256:1"), file("c/two.md", "sha256:1")}), {page}, kNow, {});
    EXPECT_TRUE(ambiguous.moved.isEmpty());
    EXPECT_EQ(ambiguous.created.size(), 2);
    EXPECT_EQ(ambiguous.orphans.keys(), QStringList{kA});

    const ReconcilePlan byName =
        reconcile(snapshotOf({file("b/one.md", "sha256:1"), file("c/page.md", "sha256:1")}), {page}, kNow, {});
    EXPECT_EQ(byName.moved.value(kA)->second, "c/page.md");
    ASSERT_EQ(byName.created.size(), 1);
    EXPECT_EQ(byName.created.first().path(), "b/one.md");
}

TEST(Reconcile, PickMovedFile)
{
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
