// velumo-probe open, watch, views and view-eval and the library's probe functions, run as a separate process.
#include "support/probe_run.h"
#include "support/test_files.h"

#include "kit/json/json.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

// The steps build on each other: each run opens the library as the run before and the file changes
// in between left it.
TEST(ProbeOpen, MakesAPlainFolderALibraryAndReportsPagesOrphansAndErrors)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/笔记";
    const QString appData = dir.path() + "/appdata";
    writeFile(root + "/a.md", "a");
    writeFile(root + "/b/c.txt", "c");
    writeFile(root + "/pic.png", "p");

    ProbeRun run = probe({"open", root, "--appdata", appData, "--now", "2024-05-01T10:00:00Z"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    // The two pages are a.md and b/c.txt; the image is not counted.
    EXPECT_EQ(run.out, "{\"pages\":2,\"orphans\":0,\"errors\":[]}\n");
    // A folder that becomes a library takes its own name as the library's name.
    EXPECT_EQ(kit::parseJson(readFile(root + "/.velumo/library.json"))["name"], "笔记");

    // The record of a.md outlives its file and becomes an orphan. The added record file is valid
    // JSON but no object, so it is reported by name while the opening still succeeds.
    QFile::remove(root + "/a.md");
    writeFile(root + "/.velumo/pages/broken.json", "[]");
    run = probe({"open", root, "--appdata", appData});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(run.out, "{\"pages\":1,\"orphans\":1,\"errors\":[{\"file\":\"broken.json\",\"error\":\"FormatError: 顶层不是对象\"}]}\n");

    run = probe({"open", root, "--appdata", appData, "--timings"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    // With --timings a second line follows the usual report, holding one JSON object from phase to
    // milliseconds.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    QStringList phases;
    const kit::Json timings = kit::parseJson(lines.at(1));
    for (const auto& [phase, ms] : timings.items()) {
        phases << QString::fromStdString(phase);
        EXPECT_TRUE(ms.is_number_integer() && ms.get<qint64>() >= 0) << phase;
    }
    // The list is compared in the order printed, so a new, renamed or moved phase has to be
    // changed here too.
    EXPECT_EQ(phases, QStringList({"index", "metadataRead", "scan", "hashing", "reconcile", "metadataWritten",
                                   "firstSync", "close"}));

    run = probe({"open", dir.path() + "/missing", "--appdata", appData});
    EXPECT_EQ(run.code, 1);
    // Qt may print its own warnings before the failure line.
    EXPECT_TRUE(run.err.endsWith("\nLibraryException: 不是 Velumo 库（缺少 .velumo/library.json）：" + dir.path().toUtf8()
                                 + "/missing\n")
                || run.err.startsWith("LibraryException"))
        << run.err.constData();
}

// Each function is called by name with its arguments as one JSON object, and its result is printed
// as JSON on one line. In the toRel case the doubled backslash is JSON's escape for a single one,
// which stays part of the file name instead of becoming a separator. The _pick cases differ in one
// file: c/x.md keeps the old file name and is chosen, while c/z.md leaves two equal choices and
// gives null.
TEST(ProbeOpen, LibraryFunctions)
{
    const struct {
        const char* name;
        const char* args;
        QByteArray out;
    } cases[] = {
        {"hashBytes", R"({"bytes":""})", R"("sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")"},
        {"isIgnoredPath", R"({"path":"a/.b/c.md"})", "true"},
        {"parentDir", R"({"path":"c.md"})", R"("")"},
        {"toRel", R"({"root":"/r","path":"/r/a\\b.md"})", R"("a\\b.md")"},
        {"_pick", R"({"oldPath":"a/x.md","files":["b/y.md","c/x.md"],"paths":["a/x.md"]})", R"("c/x.md")"},
        {"_pick", R"({"oldPath":"a/x.md","files":["b/y.md","c/z.md"],"paths":["a/x.md"]})", "null"},
    };
    for (const auto& c : cases) {
        const ProbeRun run = probe({"fn", c.name, c.args});
        EXPECT_EQ(run.code, 0) << run.err.constData();
        EXPECT_EQ(run.out, c.out + "\n") << c.name;
    }
}

TEST(ProbeOpen, WatchPrintsEveryEventOnChanges)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/lib";
    writeFile(root + "/a.md", "a");
    QProcess watch;
    // The process ends by itself after the given seconds, so the test needs no way to stop it.
    watch.start(QStringLiteral(VELUMO_PROBE), {"watch", root, "--appdata", dir.path() + "/appdata", "--seconds", "3"});
    ASSERT_TRUE(watch.waitForReadyRead(20000));
    EXPECT_EQ(watch.readLine(), R"({"paths":[],"plan":{"created":[],"updated":[],"moved":{},"orphans":{},"removed":[]}})" "\n");
    // Written only after the first line has arrived; earlier, the file could be taken in by the
    // opening and cause no event.
    writeFile(root + "/new.md", "new");
    ASSERT_TRUE(watch.waitForFinished(20000));
    EXPECT_EQ(watch.exitCode(), 0);
    // The output is buffered by QProcess and can still be read after the process has ended. Only
    // the start of the line is compared, since the new page's id and times differ from run to run.
    const QByteArray line = watch.readLine();
    EXPECT_TRUE(line.startsWith(R"({"paths":["new.md"],"plan":{"created":[{)")) << line.constData();
}

TEST(ProbeOpen, ViewsAndTheirEvaluation)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/lib";
    writeFile(root + "/Work/a.md", "a");
    // Workshop begins with the same letters as Work, so a folder query that compared plain
    // prefixes would wrongly return this page.
    writeFile(root + "/Workshop/b.md", "b");
    // Written compactly in the form the probe prints, so the output can be compared byte for byte.
    const QByteArray view = R"({"icon":"star","id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"工作","query":{"folder":"Work"},"sort":{"by":"name","order":"asc"}})";
    writeFile(root + "/.velumo/views/018f2a4e-1c2b-7a3d-8e4f-0123456789ab.json", view);
    writeFile(root + "/.velumo/views/broken.json", "{");

    ProbeRun run = probe({"open", root, "--appdata", dir.path() + "/appdata"}); // makes the folder a library
    ASSERT_EQ(run.code, 0) << run.err.constData();
    run = probe({"views", root});
    // The broken view file is passed over and does not keep the valid one from being printed.
    EXPECT_EQ(run.out, view + "\n");
    run = probe({"view-eval", root, "--appdata", dir.path() + "/appdata", "018f2a4e-1c2b-7a3d-8e4f-0123456789ab"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(run.out, "[\"Work/a.md\"]\n");
}
