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
    const QByteArray bytes("\xEF\xBB\xBFline\r\n\0end", 14);
    velumo::test::writeFile(file, bytes);
    EXPECT_EQ(readRegularFile(file), bytes);

    ASSERT_TRUE(QFile::link(file, dir.filePath("link.md")));
    EXPECT_THROW(readRegularFile(dir.filePath("link.md")), FileSystemException);
    EXPECT_THROW(readRegularFile(dir.path()), FileSystemException);
    EXPECT_THROW(readRegularFile(dir.filePath("gone.md")), FileSystemException);
}
