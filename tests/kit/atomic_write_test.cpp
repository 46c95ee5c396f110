#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velumo::kit;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(AtomicWrite, CreatesFoldersAndReplacesKeepingPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a/b/page.json");
    writeFileAtomic(path, "one");
    EXPECT_EQ(readAll(path), "one");

    ::chmod(QFile::encodeName(path).constData(), 0600);
    writeFileAtomic(path, "two", false);
    EXPECT_EQ(readAll(path), "two");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(temporaries(dir.path() + QStringLiteral("/a/b")).isEmpty());
}

TEST(AtomicWrite, FailedRenameLeavesDestinationAndNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/occupied");
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside"))); // a non-empty folder cannot be replaced
    try {
        writeFileAtomic(path, "data");
        FAIL() << "no failure";
    } catch (const FileSystemException& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_TRUE(error.toString().startsWith(QStringLiteral("FileSystemException: Cannot replace file")));
    }
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(temporaries(dir.path()).isEmpty());
}
