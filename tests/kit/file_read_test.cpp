/*
 * Checks that reading a file returns its exact bytes and throws for anything that is not a regular
 * file reached directly. The second test reads by a path relative to a base folder and collects
 * the chunks handed to a callback, with links planted at several depths to lead the read outside.
 */
#include "kit/fs/file_read.h"

#include "kit/fs/fs_error.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using velumo::kit::FileSystemException;
using velumo::kit::readRegularFile;

TEST(ReadRegularFile, ReadsBytesAndRefusesLinksFoldersAndMissingFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.md");
    // The explicit length keeps the zero byte in the middle from ending the array; the byte-order
    // mark and the CRLF must also come back unchanged.
    const QByteArray bytes("\xEF\xBB\xBFline\r\n\0end", 14);
    velumo::test::writeFile(file, bytes);
    EXPECT_EQ(readRegularFile(file), bytes);

    ASSERT_TRUE(QFile::link(file, dir.filePath("link.md")));
    EXPECT_THROW(readRegularFile(dir.filePath("link.md")), FileSystemException);
    EXPECT_THROW(readRegularFile(dir.path()), FileSystemException);
    EXPECT_THROW(readRegularFile(dir.filePath("gone.md")), FileSystemException);
}

// Below a base folder every folder on the way is real: a linked folder is refused wherever it stands, so the
// bytes read are always those of a file below the base.
TEST(ReadRegularFileBelow, ReadsOnlyThroughRealFolders)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("base");
    velumo::test::writeFile(base + "/real/deeper/a.png", "inside");
    velumo::test::writeFile(dir.filePath("outside/secret.png"), "secret");
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), base + "/linkdir"));
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), base + "/real/linkdir"));
    ASSERT_TRUE(QFile::link(dir.filePath("outside/secret.png"), base + "/real/link.png"));

    // Joins the chunks in the order they arrive; an exception from the reader passes through to
    // the caller.
    const auto read = [&](const QString& relative) {
        QByteArray bytes;
        velumo::kit::readRegularFileBelowInChunks(base, relative, 4096,
                                                  [&](const char* data, qsizetype size) { bytes.append(data, size); });
        return bytes;
    };
    EXPECT_EQ(read("real/deeper/a.png"), QByteArray("inside"));
    // The first path with dots names a file that does exist, outside the base, so its refusal
    // cannot come from a missing file.
    for (const QString refused : {"linkdir/secret.png", "real/linkdir/secret.png", "real/link.png",
                                  "real/../../outside/secret.png", "real/deeper/../a.png", "real", "missing/a.png"})
        EXPECT_THROW(read(refused), FileSystemException) << refused.toStdString();
}
