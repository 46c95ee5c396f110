/*
 * Builds a small library on disk, with hidden folders, a look-alike sibling folder and two
 * symbolic links, and checks which paths pathInsideLibrary accepts and the relative path it gives
 * them.
 */
#include "workspace/library_paths.h"

#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

TEST(PathInsideLibrary, ComparesCanonicalPathsSegmentBySegmentAndLeavesHiddenOnesOutside)
{
    QTemporaryDir dir;
    const QString base = canonicalPath(dir);
    const QString root = base + "/notes";
    writeFile(root + "/a/pic.png", "p");
    writeFile(root + "/.velumo/library.json", "{}");
    writeFile(root + "/a/.hidden/x.png", "x");
    writeFile(base + "/notes2/b.png", "b");
    writeFile(base + "/outside.png", "o");
    // QFile::link takes the target first and the new link second, so link.png sits in the library
    // but resolves to base/outside.png.
    QFile::link(base + "/outside.png", root + "/link.png");
    QFile::link(root, base + "/alias");

    const struct {
        QString path;
        // An empty optional means not inside; the root itself and a file that does not exist get
        // it too.
        std::optional<QString> inside;
    } cases[] = {
        {root + "/a/pic.png", QString("a/pic.png")},
        {root + "/a/../a/pic.png", QString("a/pic.png")},
        {base + "/alias/a/pic.png", QString("a/pic.png")}, // through a link to the root
        {base + "/notes2/b.png", std::nullopt},              // shares the root's text as a prefix
        {root + "/link.png", std::nullopt},                  // a link inside that leads outside
        {root + "/.velumo/library.json", std::nullopt},
        {root + "/a/.hidden/x.png", std::nullopt},
        {root, std::nullopt},
        {root + "/missing.png", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathInsideLibrary(root, c.path), c.inside) << c.path.toStdString();
}
