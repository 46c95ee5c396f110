#include "library/folder_scan.h"

#include "library/snapshot.h"
#include "support/qt_print.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// A tree with every kind of folder the workspace lists or leaves out.
void writeTree(const QString& root, const QString& outside)
{
    const std::pair<const char*, const char*> files[] = {
        {"top.md", "a page in the root"},
        {"a/b/c/deep.md", "page three levels down"},
        {"images/p.png", "attachment"},
        {"images/sub/q.png", "attachment below attachments"},
        {"images/sub/page/n.md", "a page below attachments"},
        {"pictures/x.png", "attachments only"},
        {"pictures/inner/y.png", "attachments only"},
        {"ignored/notes.docx", "an ignored kind counts as another file"},
        {"mixed/p.png", "attachment"},
        {"mixed/note.txt", "page"},
        {".hidden/h.md", "hidden"},
        {"z/.secret/s.md", "hidden below a listed folder"},
        {"z/.dot.md", "a hidden file is no file"},
        {"back\\slash/p.md", "a backslash folder is not a library folder"},
        {"locked/p.md", "page in a folder that cannot be listed"},
        {"locked/below/q.md", "page below it"},
    };
    for (const auto& [path, text] : files)
        writeFile(root + "/" + QString::fromUtf8(path), text);
    QDir().mkpath(root + "/empty/emptier");
    QDir().mkpath(root + "/中文/空");
    QFile::link(root + "/a", root + "/link");
    QFile::link(outside, root + "/linked");
    QFile::link(outside + "/x.md", root + "/z/link.md");
    ::mkdir(QByteArray(QFile::encodeName(root) + "/bad\xff").constData(), 0755);
    const int raw = ::open(QByteArray(QFile::encodeName(root) + "/empty/bad\xff.md").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(raw, 0);
    ::close(raw);
}

} // namespace

// Opening a library takes its folders from the scan of its files, so that scan must see exactly what a walk
// of the folders alone sees.
TEST(FolderScan, TheSnapshotScanSeesTheFoldersTheWalkSees)
{
    QTemporaryDir dir, outside;
    const QString root = canonicalPath(dir);
    writeTree(root, outside.path());
    ::chmod(QFile::encodeName(root).constData(), 0755);
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0);

    // Hashed first with full rights: the scan below then hashes nothing (new pool threads would keep the
    // restricted rights for the rest of the run).
    const Snapshot before = scan(root, {});
    FolderCollector collector;
    ScannedFolders walked, scanned;
    {
        Unprivileged unprivileged;
        walked = scanFolders(root);
        scan(root, before, true, {}, nullptr, &collector);
        scanned = collector.take();
    }
    ::chmod(QFile::encodeName(root + "/locked").constData(), 0755);
    // Names that are not UTF-8 are beyond QDir's removal.
    ::unlink(QByteArray(QFile::encodeName(root) + "/empty/bad\xff.md").constData());
    ::rmdir(QByteArray(QFile::encodeName(root) + "/bad\xff").constData());
    EXPECT_EQ(scanned, walked);

    const ListedFolders folders = listedFolders(scanned);
    EXPECT_EQ(folders.listed, (QStringList{"a", "a/b", "a/b/c", "empty", "empty/emptier", "images", "images/sub",
                                           "images/sub/page", "locked", "mixed", "z", "中文", "中文/空"}));
    QStringList seen = folders.seen.values();
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"a", "a/b", "a/b/c", "empty", "empty/emptier", "ignored", "images", "images/sub",
                                 "images/sub/page", "locked", "mixed", "pictures", "pictures/inner", "z", "中文",
                                 "中文/空"}));
}

TEST(FolderScan, ARootThatCannotBeWalkedHasNoFolders)
{
    QTemporaryDir dir;
    EXPECT_TRUE(scanFolders(dir.filePath("missing")).isEmpty());
    EXPECT_TRUE(listedFolders({}).listed.isEmpty());
}
