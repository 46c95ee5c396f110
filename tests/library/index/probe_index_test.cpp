// The index commands of velumo-probe, run as a separate process.
#include "support/probe_run.h"
#include "support/test_files.h"

#include "kit/json/json.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo::test;

namespace {

// The id of the page at `path`, from the library's metadata files.
QString pageId(const QString& root, const QString& path)
{
    // Goes through the metadata files on disk, so the ids the probe prints are checked against a
    // source other than its own output. An empty string means that no record names the path.
    const QDir pages(root + "/.velumo/pages");
    for (const QString& name : pages.entryList({"*.json"}, QDir::Files)) {
        const velumo::kit::Json meta = velumo::kit::parseJson(readFile(pages.filePath(name)));
        if (meta["path"] == path.toStdString())
            return QString::fromStdString(meta["id"].get<std::string>());
    }
    return QString();
}

} // namespace

TEST(ProbeIndex, IndexSearchTagsTaggedAndBacklinks)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/lib";
    const QString appData = dir.path() + "/data";
    writeFile(root + "/notes/Plan.md", "---\ntags: [work]\n---\nQuarterly budget #work/q3\n");
    writeFile(root + "/Ideas.md", "See [[Plan]] and the budget #idea");
    writeFile(root + "/pic.png", "png");

    // Nothing has set up a library in this folder yet; the ids read below exist only because this
    // command wrote the records.
    ProbeRun run = probe({"index", root, "--appdata", appData});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    // The picture is not a page and is not counted.
    EXPECT_EQ(run.out, "{\"pages\":2}\n");
    const QString plan = pageId(root, "notes/Plan.md");
    const QString ideas = pageId(root, "Ideas.md");
    ASSERT_FALSE(plan.isEmpty());

    // "quarter" finds "Quarterly" because the last letters of a word may be left out.
    run = probe({"search", root, "--appdata", appData, "quarter", "--limit", "5"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(run.out, "{\"pageId\":\"" + plan.toUtf8() + "\",\"path\":\"notes/Plan.md\",\"title\":\"Plan\"}\n");
    run = probe({"search", root, "--appdata", appData, "budget", "--limit", "1"});
    // Both pages contain "budget", so the limit is what cuts the output to one line. Which page
    // wins is left open.
    EXPECT_EQ(run.out.count('\n'), 1);

    run = probe({"tags", root, "--appdata", appData});
    EXPECT_EQ(run.out, "{\"tag\":\"idea\",\"count\":1}\n{\"tag\":\"work\",\"count\":1}\n"
                       "{\"tag\":\"work/q3\",\"count\":1}\n");
    run = probe({"tagged", root, "--appdata", appData, "work"});
    // The page carries both work and work/q3 but is printed once.
    EXPECT_EQ(run.out, "\"" + plan.toUtf8() + "\"\n");
    // The link says only [[Plan]], without the folder, and still resolves to notes/Plan.md.
    run = probe({"backlinks", root, "--appdata", appData, "notes/Plan.md"});
    EXPECT_EQ(run.out, "\"Ideas.md\"\n");
    EXPECT_FALSE(ideas.isEmpty());

    run = probe({"backlinks", root, "--appdata", appData, "missing.md"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.endsWith("ProbeError: no page at missing.md\n")) << run.err.constData();
    // The search text is missing here, which has to fail instead of listing everything.
    run = probe({"search", root, "--appdata", appData});
    EXPECT_EQ(run.code, 1);
}
