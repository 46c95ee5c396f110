#include "library/temporary_sweep.h"

#include "library/library.h"
#include "library/library_store.h"
#include "support/qt_print.h"
#include "support/test_files.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velumo;
using namespace velumo::test;

namespace {

const Timestamp kNow = Timestamp::fromMillis(1714558272000);

// Every entry below `folder` (links not followed), relative and sorted.
QStringList entries(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

void writeAged(const QString& path, qint64 ageMicros)
{
    writeFile(path, "partial");
    setModified(path, kNow.micros() - ageMicros);
}

// A file whose path is not UTF-8 (QString paths cannot name it).
void writeAgedRaw(const QByteArray& path, qint64 ageMicros)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const qint64 micros = kNow.micros() - ageMicros;
    const timespec times[2] = {{micros / 1'000'000, (micros % 1'000'000) * 1000}, {micros / 1'000'000, (micros % 1'000'000) * 1000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Where the sweep takes the names it looks at from: a walk of its own, or the listings of an opening.
enum class Names { walk, opening };

class TemporarySweep : public testing::TestWithParam<Names> {
protected:
    int sweep(const QString& root)
    {
        if (GetParam() == Names::walk)
            return removeStaleTemporaries(root, kNow);
        const Library library = Library::open(root, {}, {}, [] { return kNow; });
        return removeStaleTemporaries(root, kNow, library.openTemporaries());
    }
};

INSTANTIATE_TEST_SUITE_P(Names, TemporarySweep, testing::Values(Names::walk, Names::opening),
                         [](const auto& info) { return info.param == Names::walk ? "walk" : "opening"; });

} // namespace

TEST_P(TemporarySweep, RemovesOnlyStaleSiblingsOfTheLibrarysOwnWrites)
{
    QTemporaryDir dir, outside;
    const QString root = canonicalPath(dir);
    LibraryStore::create(root, QStringLiteral("lib"));
    const qint64 stale = staleAfterMicros, fresh = staleAfterMicros - 1;
    const QStringList removed = {
        ".a.md.tmp-1x2y",
        "sub/.b.md.tmp-0",
        "sub/deep/.笔记.txt.tmp-1z141z3",
        "back\\slash/.c.md.tmp-2",  // a folder no library path lies in is swept all the same
        ".velumo/.library.json.tmp-k",
        ".velumo/pages/.0190a.json.tmp-k",
        ".velumo/views/.v.json.tmp-k",
        ".velumo/trash/0190b/.entry.json.tmp-k",
    };
    const QStringList kept = {
        "sub/.b.md.tmp-1",             // still being written
        ".x.png.tmp-1",                // not a file the library writes
        ".velumo/.library.md.tmp-1",   // nor here
        ".a.md.tmp-A1",                // not the name of our temporaries
        ".a.md.tmp-12345678",
        ".md.tmp-1",
        "a.md.tmp-1",
        ".hidden/.c.md.tmp-1",         // hidden folders are not the library's
        "sub/.velumo/.d.json.tmp-1",
        ".velumo/trash/0190b/item/.e.json.tmp-1", // a trashed folder's content
    };
    for (const QString& path : removed)
        writeAged(root + "/" + path, stale);
    for (const QString& path : kept)
        writeAged(root + "/" + path, path == "sub/.b.md.tmp-1" ? fresh : stale);
    // Links are never followed nor removed; a folder of that name stays.
    writeAged(outside.path() + "/target.md", stale);
    writeAged(outside.path() + "/.f.md.tmp-1", stale);
    ASSERT_TRUE(QFile::link(outside.path() + "/target.md", root + "/.g.md.tmp-1"));
    ASSERT_TRUE(QFile::link(outside.path(), root + "/linked"));
    ASSERT_TRUE(QDir().mkpath(root + "/.h.md.tmp-1"));
    const QByteArray notUtf8 = QFile::encodeName(root) + "/x\xff";
    ASSERT_EQ(::mkdir(notUtf8.constData(), 0755), 0);
    writeAgedRaw(notUtf8 + "/.d.md.tmp-1", stale);
    writeAgedRaw(notUtf8 + "/.d.md.tmp-2", fresh);
    const QStringList before = entries(root);

    EXPECT_EQ(sweep(root), removed.size() + 1);
    EXPECT_NE(::access(QByteArray(notUtf8 + "/.d.md.tmp-1").constData(), F_OK), 0);
    EXPECT_EQ(::access(QByteArray(notUtf8 + "/.d.md.tmp-2").constData(), F_OK), 0);
    QStringList expected = before;
    for (const QString& path : removed)
        expected.removeOne(path);
    EXPECT_EQ(entries(root), expected);
    EXPECT_EQ(entries(outside.path()), QStringList({".f.md.tmp-1", "target.md"}));
}

// An import that was interrupted leaves its staging folder: it goes with everything in it once nothing in it
// has changed for the stale limit, never following a link. One that is still being written somewhere stays.
TEST_P(TemporarySweep, RemovesStaleStagingFoldersOfImports)
{
    QTemporaryDir dir, outside;
    const QString root = canonicalPath(dir);
    LibraryStore::create(root, QStringLiteral("lib"));
    const qint64 stale = staleAfterMicros, fresh = staleAfterMicros - 1;
    writeAged(outside.path() + "/kept.md", stale);
    const QStringList files = {
        ".velumo/local/import-0190a/Work/a.md", ".velumo/local/import-0190a/b.png",
        ".velumo-import-0190b/Work/Deeper/c.md",
        ".velumo/local/import-0190c/Work/d.md", // its folder Work was changed a moment ago
        ".velumo-import-0190d/e.md",            // and this file
        ".velumo/local/other/f.md",             // not a staging folder
        "sub/.velumo-import-0190e/g.md",        // nor here
    };
    for (const QString& file : files)
        writeFile(root + "/" + file, "partial");
    ASSERT_TRUE(QFile::link(outside.path(), root + "/.velumo/local/import-0190a/linked"));
    // Every entry is stale but the two that are still being written.
    QStringList all = entries(root);
    std::reverse(all.begin(), all.end()); // a folder's time after its entries'
    for (const QString& path : all)
        setModified(root + "/" + path, kNow.micros() - stale);
    setModified(root + "/.velumo/local/import-0190c/Work", kNow.micros() - fresh);
    setModified(root + "/.velumo-import-0190d/e.md", kNow.micros() - fresh);

    sweep(root);
    const QStringList left = entries(root);
    for (const QString gone : {".velumo/local/import-0190a", ".velumo-import-0190b"})
        EXPECT_FALSE(left.contains(gone)) << gone.toStdString();
    for (const QString kept : {".velumo/local/import-0190c/Work/d.md", ".velumo-import-0190d/e.md",
                               ".velumo/local/other/f.md", "sub/.velumo-import-0190e/g.md"})
        EXPECT_TRUE(left.contains(kept)) << kept.toStdString();
    EXPECT_EQ(entries(outside.path()), QStringList({"kept.md"}));
}
