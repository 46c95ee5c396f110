#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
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

    // The stamp of the write is the file's own, as a scan of the folder reads it.
    WrittenStamp stamp;
    writeFileAtomic(path, "three!", true, &stamp);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(stamp.size, 6);
    EXPECT_EQ(stamp.modifiedMicros, qint64(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1000);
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

TEST(AtomicWrite, NewFileNeverReplacesAndLeavesNothingOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sub/new.md");
    writeNewFileAtomic(path, "first");
    EXPECT_EQ(readAll(path), "first");

    const QString dangling = dir.path() + QStringLiteral("/dangling.md");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/nowhere"), dangling));
    for (const QString& taken : {path, dangling}) {
        try {
            writeNewFileAtomic(taken, "second");
            FAIL() << "no failure";
        } catch (const FileSystemException& error) {
            EXPECT_EQ(error.osError(), EEXIST);
            EXPECT_EQ(error.path(), taken);
            EXPECT_TRUE(error.toString().startsWith(QStringLiteral("FileSystemException: Cannot create file")));
        }
    }
    EXPECT_EQ(readAll(path), "first");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/nowhere")));

    // A write that fails half-way (as on a full disk) leaves neither the file nor a temporary.
    const QString big = dir.path() + QStringLiteral("/sub/big.md");
    {
        velumo::test::FileSizeLimit limit(16 * 1024);
        EXPECT_THROW(writeNewFileAtomic(big, QByteArray(112 * 1024, 'x')), FileSystemException);
    }
    EXPECT_FALSE(QFileInfo::exists(big));
    EXPECT_EQ(temporaries(dir.path() + QStringLiteral("/sub")), QStringList());
}

TEST(AtomicWrite, TemporarySiblingNames)
{
    const std::pair<const char*, const char*> names[] = {
        {".a.md.tmp-1x2y", "a.md"}, {".a.tmp-b.json.tmp-0", "a.tmp-b.json"}, {"..a.tmp-zz", ".a"},
        {".x.tmp-1z141z3", "x"},    {".a.md.tmp-", nullptr},                 {".a.md.tmp-12345678", nullptr},
        {".a.md.tmp-A", nullptr},   {"a.md.tmp-1", nullptr},                 {"..tmp-1", nullptr},
        {".tmp-1", nullptr},        {".a.md.tmp-1 ", nullptr},
    };
    for (const auto& [name, destination] : names) {
        QByteArray found;
        EXPECT_EQ(isTemporarySiblingName(name, &found), destination != nullptr) << name;
        if (destination) {
            EXPECT_EQ(found, QByteArray(destination)) << name;
        }
    }
}
