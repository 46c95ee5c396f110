/*
 * Exercises a rename that must fail rather than overwrite its target, through both ways it can be
 * carried out. Each pass builds a fresh tree of files, folders and links, makes moves that should
 * succeed, then moves that should fail, and checks the tree after each group. errorOf turns a
 * thrown failure into its errno, so success and failure are compared in the same way.
 */
#include "kit/fs/file_ops.h"
#include "kit/fs/fs_error.h"

#include "support/fs_faults.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace velumo::kit;
using namespace velumo::test;

namespace {

// The errno of the failure of `action`, 0 when it does not fail.
int errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileSystemException& error) {
        return error.osError();
    }
    return 0;
}

QString linkTarget(const QString& path)
{
    return QFile::symLinkTarget(path);
}

} // namespace

TEST(FileOps, RenameNoReplaceWithAndWithoutTheFileSystemsHelp)
{
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "without RENAME_NOREPLACE" : "with RENAME_NOREPLACE");
        // Stays empty in the first pass; in the second it holds its object until the pass ends, so
        // it covers every rename below.
        std::optional<WithoutRenameNoReplace> without;
        if (fallback)
            without.emplace();
        QTemporaryDir dir;
        const QString d = dir.path();
        writeFile(d + "/a.md", "a");
        writeFile(d + "/taken.md", "taken");
        writeFile(d + "/folder/inside.md", "inside");
        writeFile(d + "/other/x", "x");
        ASSERT_TRUE(QFile::link(d + "/a.md", d + "/link.md"));
        ASSERT_TRUE(QFile::link(d + "/nowhere", d + "/dangling"));

        // A file, a folder and a link move; a link moves as a link.
        EXPECT_EQ(errorOf([&] { renameNoReplace(d + "/a.md", d + "/b.md"); }), 0);
        EXPECT_EQ(readFile(d + "/b.md"), "a");
        EXPECT_FALSE(existsNoFollow(d + "/a.md"));
        EXPECT_EQ(errorOf([&] { renameNoReplace(d + "/folder", d + "/moved"); }), 0);
        EXPECT_EQ(readFile(d + "/moved/inside.md"), "inside");
        EXPECT_FALSE(existsNoFollow(d + "/folder"));
        EXPECT_EQ(errorOf([&] { renameNoReplace(d + "/link.md", d + "/link2.md"); }), 0);
        // The link's target /a.md has already moved to /b.md, so this link dangles and still has
        // to move with its target text unchanged.
        EXPECT_EQ(linkTarget(d + "/link2.md"), d + "/a.md");

        // Nothing is ever replaced, not even a dangling link; both sides stay as they were.
        const std::pair<const char*, const char*> clashes[] = {
            {"/b.md", "/taken.md"}, {"/b.md", "/dangling"}, {"/b.md", "/other"},
            {"/moved", "/taken.md"}, {"/moved", "/other"}, {"/moved", "/dangling"},
        };
        for (const auto& [from, to] : clashes) {
            // Each pair must leave its source in place, because later pairs use the same one
            // again.
            EXPECT_EQ(errorOf([&] { renameNoReplace(d + from, d + to); }), EEXIST) << from << " " << to;
            EXPECT_TRUE(existsNoFollow(d + from)) << from;
        }
        EXPECT_EQ(readFile(d + "/taken.md"), "taken");
        EXPECT_EQ(linkTarget(d + "/dangling"), d + "/nowhere");
        EXPECT_EQ(readFile(d + "/other/x"), "x");

        EXPECT_EQ(errorOf([&] { renameNoReplace(d + "/gone", d + "/c"); }), ENOENT);
        // A folder cannot move below itself: EINVAL, and the folder stays.
        EXPECT_EQ(errorOf([&] { renameNoReplace(d + "/moved", d + "/moved/below"); }), EINVAL);
        EXPECT_TRUE(QFileInfo(d + "/moved").isDir());
    }
}
