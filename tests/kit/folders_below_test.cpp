#include "kit/fs/folders_below.h"

#include "kit/fs/fs_error.h"
#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <gtest/gtest.h>

using velumo::kit::FileSystemException;
using velumo::kit::FolderMaker;

namespace {

// The errno and the path of what `action` throws; 0 and an empty path when it succeeds.
template <typename Action>
std::pair<int, QString> failure(Action&& action)
{
    try {
        action();
    } catch (const FileSystemException& error) {
        return {error.osError(), error.path()};
    }
    return {0, QString()};
}

TEST(FolderMaker, MakesFoldersWithTheirMissingAncestorsRelativeToTheOpenBase)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("base");
    ASSERT_TRUE(QDir().mkpath(base + "/kept"));
    FolderMaker maker(base);
    // Depth first, then back up and aside; a missing ancestor is made, a real folder already there is kept.
    for (const QString folder : {"a", "a/b", "a/b/c", "a/d", "kept", "x/y/z", "a/b/c/e"})
        maker.make(folder);
    for (const QString folder : {"a/b/c/e", "a/d", "kept", "x/y/z"})
        EXPECT_TRUE(QFileInfo(base + '/' + folder).isDir()) << folder.toStdString();

    // The base stays the folder opened, whatever its path names later.
    ASSERT_TRUE(QDir().rename(base, dir.filePath("moved")));
    maker.make("a/b/f");
    EXPECT_TRUE(QFileInfo(dir.filePath("moved/a/b/f")).isDir());
    EXPECT_FALSE(QFileInfo::exists(base));
}

TEST(FolderMaker, NeverMakesAnythingThroughALinkOrAFile)
{
    QTemporaryDir dir;
    const QString base = dir.filePath("base");
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(base + "/real") && QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, base + "/link"));
    ASSERT_TRUE(QFile::link(outside, base + "/real/link"));
    velumo::test::writeFile(base + "/file", "x");

    FolderMaker maker(base);
    const struct {
        QString folder;
        int error;
        QString path;
    } cases[] = {
        {"link", ENOTDIR, base + "/link"},
        {"link/inside", ENOTDIR, base + "/link"},
        {"real/link/inside", ENOTDIR, base + "/real/link"},
        {"file", ENOTDIR, base + "/file"},
        {"file/inside", ENOTDIR, base + "/file"},
        {"real/../escape", EINVAL, base + "/real/../escape"},
        {"real//empty", EINVAL, base + "/real//empty"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] { maker.make(c.folder); }), std::make_pair(c.error, c.path)) << c.folder.toStdString();
        maker.make("real/after"); // the maker goes on from a failure
    }
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape")));
    EXPECT_EQ(failure([] { FolderMaker maker(QStringLiteral("/nonexistent-folder-of-the-test")); }).first, ENOENT);
}

// A chain made a level at a time goes as deep as a path may reach, and no further: what is made stays
// reachable by its path.
TEST(FolderMaker, MakesADeepChainUpToThePathLimit)
{
    QTemporaryDir dir;
    const QString base = velumo::test::canonicalPath(dir);
    FolderMaker maker(base);
    QString chain = QStringLiteral("a");
    while (QFile::encodeName(base).size() + 1 + chain.size() < PATH_MAX) {
        maker.make(chain);
        chain += QStringLiteral("/a");
    }
    EXPECT_TRUE(QFileInfo(base + '/' + chain.chopped(2)).isDir());
    EXPECT_EQ(failure([&] { maker.make(chain); }), std::make_pair(ENAMETOOLONG, QString(base + '/' + chain)));
    EXPECT_FALSE(QFileInfo::exists(base + '/' + chain));
}

} // namespace
