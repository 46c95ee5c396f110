/*
 * Checks the listing of a folder tree and the hashing of a file, both of which must treat a
 * symbolic link as itself and not as what it points to. The listing is compared as sorted "path
 * type" lines, with its options for depth, descent and status tried one at a time on the same
 * tree. The hash of a file is compared with the hash of the same bytes held in memory.
 */
#include "kit/fs/file_hash.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"

#include "kit/crypto/sha256.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace velumo::kit;
using velumo::test::writeFile;

namespace {

QStringList describe(const QVector<FsEntry>& entries)
{
    // Indexed by the numeric value of the entry's type, so the order here must follow that
    // enumeration.
    static const char* types[] = {"file", "folder", "link", "other"};
    QStringList lines;
    for (const FsEntry& entry : entries)
        lines << QString::fromUtf8(entry.path) + QLatin1Char(' ') + QLatin1String(types[int(entry.type)]);
    // Sorting makes the comparison independent of the order in which the file system returns
    // names.
    lines.sort();
    return lines;
}

} // namespace

TEST(Listing, NeverFollowsLinks)
{
    QTemporaryDir dir, outside;
    writeFile(outside.path() + "/secret.md", "s");
    writeFile(dir.path() + "/a/b.md", "12345");
    writeFile(dir.path() + "/top.md", "t");
    ASSERT_TRUE(QFile::link(outside.path(), dir.path() + "/a/out"));
    ASSERT_TRUE(QFile::link(outside.path() + "/secret.md", dir.path() + "/linked.md"));

    const QVector<FsEntry> all = listTree(dir.path(), {});
    EXPECT_EQ(describe(all), QStringList({"a folder", "a/b.md file", "a/out link", "linked.md link", "top.md file"}));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const FsEntry& entry = all.at(i);
        if (entry.path == "a/b.md") {
            struct stat info;
            ASSERT_EQ(::lstat(QFile::encodeName(dir.path() + "/a/b.md").constData(), &info), 0);
            EXPECT_EQ(entry.size, 5);
            EXPECT_EQ(entry.name(), "b.md");
            // Nanoseconds are cut to whole microseconds, not rounded: 2 s and 1999 ns give
            // 2000001.
            EXPECT_EQ(entry.modifiedMicros, qint64(info.st_mtim.tv_sec) * 1000000 + info.st_mtim.tv_nsec / 1000);
        }
        if (entry.path == "a") { // depth first: a folder's entries follow it directly
            // Folder "a" has entries, so a next element must exist here.
            EXPECT_TRUE(all.at(i + 1).path.startsWith("a/"));
        }
    }

    EXPECT_EQ(describe(listTree(dir.path(), {}, {.recursive = false})),
              QStringList({"a folder", "linked.md link", "top.md file"}));
    // Paths stay relative to the root even when the listing starts in a subfolder: "a/b.md", not
    // "b.md".
    EXPECT_EQ(describe(listTree(dir.path(), "a")), QStringList({"a/b.md file", "a/out link"}));
    // Declining to descend leaves out a folder's contents but still lists the folder itself.
    EXPECT_EQ(describe(listTree(dir.path(), {}, {.descend = [](const FsEntry&) { return false; }})),
              QStringList({"a folder", "linked.md link", "top.md file"}));
    // Without the status the types are the same and only size and time are left out.
    const QVector<FsEntry> typed = listTree(dir.path(), {}, {.status = false});
    EXPECT_EQ(describe(typed), describe(all));
    for (const FsEntry& entry : typed)
        EXPECT_TRUE(entry.size == 0 && entry.modifiedMicros == 0) << entry.path.constData();

    // A link to a folder is refused as a starting point with ENOTDIR, just like a plain file; both
    // count as a missing folder, as ENOENT does.
    for (const auto& [sub, error] : {std::pair{"a/out", ENOTDIR}, {"none", ENOENT}, {"top.md", ENOTDIR}}) {
        try {
            listTree(dir.path(), sub);
            ADD_FAILURE() << sub;
        } catch (const FileSystemException& failure) {
            EXPECT_EQ(failure.osError(), error) << sub;
            EXPECT_TRUE(isMissingFolderError(failure.osError()));
        }
    }
}

TEST(FileHash, HashesInChunksAndRefusesLinks)
{
    QTemporaryDir dir;
    // 716803 bytes, an odd number that no even chunk size divides, so the last chunk is a short
    // one. The single y makes the order of the bytes matter.
    QByteArray big(700 * 1024 + 3, 'x');
    big[12345] = 'y';
    writeFile(dir.path() + "/big", big);
    EXPECT_EQ(sha256OfFile(dir.path() + "/big"), sha256(big));
    writeFile(dir.path() + "/empty", {});
    EXPECT_EQ(sha256OfFile(dir.path() + "/empty"), sha256({}));

    ASSERT_TRUE(QFile::link(dir.path() + "/big", dir.path() + "/link"));
    EXPECT_THROW(sha256OfFile(dir.path() + "/link"), FileSystemException);
    EXPECT_THROW(sha256OfFile(dir.path() + "/missing"), FileSystemException);
    EXPECT_THROW(sha256OfFile(dir.path()), FileSystemException);
}
