#include "library/index/backlinks.h"

#include "support/test_files.h"

#include "kit/async/wait_for.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

QStringList paths(const QList<PageMeta>& pages)
{
    QStringList result;
    for (const PageMeta& page : pages)
        result << page.path();
    return result;
}

} // namespace

TEST(Backlinks, TheResolverDecidesWhichLinksLeadToAPage)
{
    QTemporaryDir dir;
    const QString root = canonicalPath(dir) + "/lib";
    writeFile(root + "/Plan.md", "Myself: [[Plan]]");
    writeFile(root + "/a/Plan.md", "A deeper page of the same name");
    writeFile(root + "/z/Source.md", "[[Plan]] and [[plan]] and ![[/Plan.md]]");
    writeFile(root + "/b/Deep.md", "[[a/Plan]]");
    writeFile(root + "/c/Gone.md", "[[Plan|the plan]]");
    LibraryStore::create(root, QStringLiteral("lib"));
    Library library = Library::open(root);
    auto index = kit::waitFor(SearchIndex::open(dir.filePath(QStringLiteral("data/index.db"))));
    kit::waitFor(index->sync(library));

    const auto backlinks = [&](const QString& path) {
        return paths(kit::waitFor(backlinksOf(*index, library, *library.pageByPath(path))));
    };
    // The page's own link does not count; a page linking several times is listed once.
    EXPECT_EQ(backlinks("Plan.md"), QStringList({"c/Gone.md", "z/Source.md"}));
    // "Plan" has the key of a/Plan.md too, but resolves to the page nearer the root.
    EXPECT_EQ(backlinks("a/Plan.md"), QStringList({"b/Deep.md"}));

    // An orphaned page whose link rows are still indexed is no backlink.
    ASSERT_TRUE(QFile::remove(root + "/c/Gone.md"));
    library.refresh();
    EXPECT_EQ(backlinks("Plan.md"), QStringList({"z/Source.md"}));
    kit::waitFor(index->close());
}
