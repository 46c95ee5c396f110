#include "library/temporary_sweep.h"

#include "library/library_store.h"
#include "support/qt_print.h"
#include "support/test_files.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace

TEST(TemporarySweep, RemovesOnlyStaleSiblingsOfTheLibrarysOwnWrites)
{
    QTemporaryDir dir, outside;
    const QString root = canonicalPath(dir);
    LibraryStore::create(root, QStringLiteral("lib"));
    const qint64 stale = staleAfterMicros, fresh = staleAfterMicros - 1;
    const QStringList removed = {
        ".a.md.tmp-1x2y",
        "sub/.b.md.tmp-0",
        "sub/deep/.笔记.txt.tmp-1z141z3",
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
    const QStringList before = entries(root);

    EXPECT_EQ(removeStaleTemporaries(root, kNow), removed.size());
    QStringList expected = before;
    for (const QString& path : removed)
        expected.removeOne(path);
    EXPECT_EQ(entries(root), expected);
    EXPECT_EQ(entries(outside.path()), QStringList({".f.md.tmp-1", "target.md"}));
}
