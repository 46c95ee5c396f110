/*
 * Checks how a library folder is turned into a Snapshot of file entries and how two snapshots are
 * compared or merged. Each test builds real files in a temporary folder, scans them, changes the
 * disk or the permissions and scans again with the earlier snapshot as the source of reusable
 * entries. Partial scans go through scanParts and are applied with withParts or replaceParts,
 * whose change lists must agree with a full comparison. Entries keep their insertion order, so
 * results that depend on the folder listing are sorted before they are compared.
 */
#include "library/snapshot.h"

#include "support/qt_print.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

QStringList paths(const Snapshot& snapshot)
{
    return snapshot.keys();
}

} // namespace

// Every file that must be skipped lies beside files that must be found, so one scan checks all the
// rules. Names with a backslash are left out too, both as a file and as a folder on the way to
// one.
TEST(Snapshot, ScanKeepsOnlyLibraryFilesAndNeverFollowsLinks)
{
    QTemporaryDir dir, outside;
    const QString root = canonicalPath(dir);
    writeFile(root + "/a.md", "# A");
    writeFile(root + "/sub/b.txt", "bb");
    writeFile(root + "/sub/deep/pic.PNG", "png");
    writeFile(root + "/notes.docx", "ignored kind");
    writeFile(root + "/.hidden.md", "hidden");
    writeFile(root + "/.dir/c.md", "in hidden folder");
    writeFile(root + "/back\\slash.md", "a backslash is a name character");
    writeFile(root + "/d\\ir/e.md", "below a backslash folder");
    // The byte 0xff is not valid UTF-8, so this name cannot be made from a QString and the file is
    // created with the system call. The scan must pass over it.
    const int raw = ::open(QByteArray(QFile::encodeName(root) + "/bad\xff.md").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(raw, 0);
    ::close(raw);
    writeFile(outside.path() + "/secret.md", "outside");
    ASSERT_TRUE(QFile::link(outside.path() + "/secret.md", root + "/link.md"));
    // One link leads to a file and one to a folder; following either would bring secret.md from
    // outside into the library.
    ASSERT_TRUE(QFile::link(outside.path(), root + "/linked"));

    const Snapshot snapshot = scan(root, {});
    QStringList found = paths(snapshot);
    found.sort();
    // The upper-case suffix of pic.PNG is recognised, while notes.docx is dropped for its kind.
    EXPECT_EQ(found, QStringList({"a.md", "sub/b.txt", "sub/deep/pic.PNG"}));
    const FileEntry& b = *snapshot.find("sub/b.txt");
    EXPECT_EQ(b.kind, FileKind::page);
    EXPECT_EQ(b.size, 2);
    EXPECT_EQ(b.hash, hashBytes("bb"));
    EXPECT_EQ(snapshot.find("sub/deep/pic.PNG")->kind, FileKind::attachment);

    // Without recursion only the files directly in the root remain.
    EXPECT_EQ(paths(scan(root, {}, false)), QStringList({"a.md"}));
    // A scan that starts in a subfolder still gives paths relative to the root.
    QStringList sub = paths(scan(root, {}, true, "sub"));
    sub.sort();
    EXPECT_EQ(sub, QStringList({"sub/b.txt", "sub/deep/pic.PNG"}));
    // A linked folder is not entered even when it is the starting point, and a missing one gives
    // an empty snapshot instead of a failure.
    EXPECT_TRUE(scan(root, {}, true, "linked").isEmpty());
    EXPECT_TRUE(scan(root, {}, true, "gone").isEmpty());
}

// A scan takes the hash from the previous snapshot when size and modification time are both the
// same, which saves reading the file.
TEST(Snapshot, HashesAreLentBySizeAndTime)
{
    QTemporaryDir dir;
    const QString root = canonicalPath(dir);
    writeFile(root + "/a.md", "one");
    setModified(root + "/a.md", 1714558272123456);
    const Snapshot first = scan(root, {});
    // The time keeps its microseconds; rounding would hide the one-microsecond change made below.
    EXPECT_EQ(first.find("a.md")->modified, Timestamp::fromMicros(1714558272123456));

    Snapshot lent;
    FileEntry fake = *first.find("a.md");
    // No content has this hash, so finding it in the result proves that the entry was reused and
    // the file not hashed.
    fake.hash = "sha256:lent";
    lent.insert("a.md", fake);
    EXPECT_EQ(scan(root, lent).find("a.md")->hash, "sha256:lent");

    // Only the time changed: hashed again, yet no change.
    setModified(root + "/a.md", 1714558272123457);
    const Snapshot touched = scan(root, lent);
    EXPECT_EQ(touched.find("a.md")->hash, hashBytes("one"));
    // The two entries differ in their time only, and a comparison that counted this would report
    // pages nobody edited.
    EXPECT_TRUE(changedPaths(first, touched).isEmpty());
}

// A folder that cannot be listed says nothing about its files, so their entries are carried over;
// dropping them would look like deleted pages. The root is opened to other users first, because a
// temporary folder admits only its owner and the unprivileged user could not even reach the locked
// one.
TEST(Snapshot, UnlistableFolderKeepsPreviousEntries)
{
    QTemporaryDir dir;
    const QString root = canonicalPath(dir);
    ::chmod(QFile::encodeName(root).constData(), 0755);
    writeFile(root + "/a.md", "a");
    writeFile(root + "/locked/b.md", "b");
    writeFile(root + "/locked/deeper/c.md", "c");
    const Snapshot before = scan(root, {});
    ASSERT_EQ(before.size(), 3);

    ::chmod(QFile::encodeName(root + "/locked").constData(), 0);
    Snapshot during, rescanned, lockedSub;
    {
        // Permission bits do not stop a superuser, so the scans run with reduced rights. The block
        // ends before the folder's mode is restored.
        Unprivileged nobody;
        during = scan(root, before);
        // The locked folder is given in both folder lists, so neither way of rescanning may lose
        // its entries.
        rescanned = rescanParts(root, before, {"locked"}, {"locked"});
        lockedSub = scan(root, before, true, "locked");
    }
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0755);
    EXPECT_TRUE(changedPaths(before, during).isEmpty()) << changedPaths(before, during).join(' ').toStdString();
    EXPECT_TRUE(changedPaths(before, rescanned).isEmpty());
    // The entry from the deeper folder survives as well, though the scan starts at the folder that
    // cannot be listed.
    EXPECT_EQ(lockedSub.size(), 2);
}

TEST(Snapshot, UnreadableFileKeepsItsPreviousEntry)
{
    QTemporaryDir dir;
    const QString root = canonicalPath(dir);
    ::chmod(QFile::encodeName(root).constData(), 0755);
    writeFile(root + "/a.md", "a");
    writeFile(root + "/b.md", "b");
    const Snapshot before = scan(root, {});

    // Changed since, so that it must be hashed again, and unreadable; a new unreadable file is listed with an
    // empty hash: its content is unknown.
    writeFile(root + "/a.md", "changed");
    writeFile(root + "/new.md", "new");
    for (const char* name : {"/a.md", "/new.md"})
        ::chmod(QFile::encodeName(root + name).constData(), 0);
    Snapshot during, again;
    {
        // The reduced rights apply to all threads, so a read fails whichever thread does it.
        Unprivileged nobody(Unprivileged::everyThread);
        during = scan(root, before);
        again = scan(root, during);
    }
    QStringList kept = paths(during);
    kept.sort();
    ASSERT_EQ(kept, QStringList({"a.md", "b.md", "new.md"}));
    // The whole old entry is kept, with size 1 rather than the 7 bytes now on disk, so hash, size
    // and time still belong together.
    EXPECT_EQ(*during.find("a.md"), *before.find("a.md"));
    EXPECT_EQ(during.find("new.md")->hash, QString());
    // Size and time come from the file's metadata, which can be had without reading its content.
    EXPECT_EQ(during.find("new.md")->size, 3);
    // Scanning again under the same conditions gives the same snapshot, so an unreadable file is
    // not a new change each time.
    EXPECT_EQ(again, during);

    // Readable again, both are hashed: an unknown content is never taken over, though size and time are the same.
    for (const char* name : {"/a.md", "/new.md"})
        ::chmod(QFile::encodeName(root + name).constData(), 0644);
    const Snapshot after = scan(root, during);
    // The kept entry still has the old size, so the file counts as changed and is read now.
    EXPECT_EQ(after.find("a.md")->hash, hashBytes("changed"));
    EXPECT_EQ(after.find("new.md")->hash, hashBytes("new"));
}

// The first list names folders rescanned one level deep. Entries in x/y and in the root therefore
// stay as they were, even though files have appeared there.
TEST(Snapshot, RescanPartsReplacesOnlyTheGivenFolders)
{
    QTemporaryDir dir;
    const QString root = canonicalPath(dir);
    writeFile(root + "/a.md", "a");
    writeFile(root + "/x/b.md", "b");
    writeFile(root + "/x/y/c.md", "c");
    writeFile(root + "/t/d.md", "d");
    const Snapshot before = scan(root, {});

    writeFile(root + "/x/new.md", "n");
    writeFile(root + "/x/y/unseen.md", "u"); // below a one-level folder: not rescanned
    QDir(root + "/t").removeRecursively();
    writeFile(root + "/a2.md", "outside the rescanned folders");
    const Snapshot after = rescanParts(root, before, {"x"}, {"t"});
    QStringList changed;
    // Scanning and applying as two steps must report the same changes as comparing the snapshots
    // before and after.
    withParts(before, scanParts(root, before, {"x"}, {"t"}), &changed);
    EXPECT_EQ(changed, changedPaths(before, after));
    // Kept entries first (in their old order, which the listing decided), then the rescanned ones.
    const QStringList got = paths(after);
    // Two of the four old entries are untouched, a.md and x/y/c.md, so the rescanned ones start at
    // position 2.
    QStringList kept = got.mid(0, 2), added = got.mid(2);
    QStringList untouched = before.keys();
    untouched.removeAll("x/b.md");
    untouched.removeAll("t/d.md");
    EXPECT_EQ(kept, untouched);
    added.sort();
    EXPECT_EQ(added, QStringList({"x/b.md", "x/new.md"}));
    // New or changed paths come first, then the removed ones. x/b.md was scanned again but is
    // unchanged, so it is not reported.
    EXPECT_EQ(changedPaths(before, after), QStringList({"x/new.md", "t/d.md"}));
}

// A worker scans some folders while the snapshot changes elsewhere: applying the scan replaces only the scanned
// folders and keeps the changes made meanwhile.
TEST(Snapshot, ScannedPartsApplyToASnapshotThatChangedMeanwhile)
{
    QTemporaryDir dir;
    const QString root = canonicalPath(dir);
    writeFile(root + "/a.md", "a");
    writeFile(root + "/t/b.md", "b");
    const Snapshot before = scan(root, {});
    writeFile(root + "/t/new.md", "new");
    QDir(root + "/t").remove("b.md");
    // The parts are scanned against the old snapshot and later applied to a newer one.
    const ScannedParts parts = scanParts(root, before, {}, {"t"});

    Snapshot now = before;
    // This entry has no file on disk, and a.md is removed below although its file exists. Both
    // differences last only if applying the parts leaves everything outside t alone.
    const FileEntry meanwhile{"elsewhere.md", FileKind::page, 1, Timestamp::fromMicros(1), hashBytes("e")};
    now.insert(meanwhile.path, meanwhile);
    now.remove("a.md");
    QStringList changed;
    const Snapshot after = withParts(now, parts, &changed);
    // The order is fixed without sorting: t/b.md is dropped, elsewhere.md stays, and the scanned
    // t/new.md is appended.
    EXPECT_EQ(paths(after), QStringList({"elsewhere.md", "t/new.md"}));
    EXPECT_EQ(changed, changedPaths(now, after));
    EXPECT_EQ(changed, QStringList({"t/new.md", "t/b.md"}));
    EXPECT_EQ(after.value("elsewhere.md"), meanwhile);
    EXPECT_EQ(after.value("t/new.md")->hash, hashBytes("new"));

    // In place, as a file just written is applied: parts naming no folder replace only their own entries.
    Snapshot written = after;
    const FileEntry edited{"t/new.md", FileKind::page, 6, Timestamp::fromMicros(2), hashBytes("edited")};
    // With no folder named, nothing counts as removed: a path absent from these parts keeps its
    // entry.
    ScannedParts file;
    file.files.insert(edited.path, edited);
    changed.clear();
    replaceParts(written, file, &changed);
    EXPECT_EQ(changed, QStringList({"t/new.md"}));
    // The edited entry keeps its place instead of moving to the end.
    EXPECT_EQ(paths(written), paths(after));
    EXPECT_EQ(written.value("t/new.md"), edited);
    EXPECT_EQ(written.value("elsewhere.md"), meanwhile);
}

TEST(Snapshot, PathFunctions)
{
    // A trailing slash does not count as a further level, so the parent of a/b/ is a. A path is
    // ignored when some part of it begins with a dot, at any depth; a dot inside a name, as in
    // c.md, does not matter.
    const struct {
        QString path, parent;
        bool ignored;
    } cases[] = {
        {"a/b/c.md", "a/b", false}, {"c.md", "", false},      {"a/b/", "a", false},
        {".velumo/x.json", ".velumo", true}, {"a/.git/c", "a/.git", true}, {"a/b.c/.d", "a/b.c", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parentDir(c.path), c.parent) << c.path.toStdString();
        EXPECT_EQ(isIgnoredPath(c.path), c.ignored) << c.path.toStdString();
    }
    // The root may be given with or without a trailing slash, and a backslash in a name is not
    // turned into a separator.
    EXPECT_EQ(toRel("/lib", "/lib/a/b.md"), "a/b.md");
    EXPECT_EQ(toRel("/lib/", "/lib/a\\b.md"), "a\\b.md");
    // A hash is written as the algorithm's name, a colon and lower-case hex digits.
    EXPECT_EQ(hashBytes(""), "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}
