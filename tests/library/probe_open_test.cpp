// velumo-probe open and the library's probe functions, run as a separate process.
#include "test_files.h"

#include "kit/json/json.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

struct ProbeRun {
    int code;
    QByteArray out, err;
};

ProbeRun probe(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(VELUMO_PROBE), args);
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

TEST(ProbeOpen, MakesAPlainFolderALibraryAndReportsPagesOrphansAndErrors)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/笔记";
    writeFile(root + "/a.md", "a");
    writeFile(root + "/b/c.txt", "c");
    writeFile(root + "/pic.png", "p");

    ProbeRun run = probe({"open", root, "--now", "2024-05-01T10:00:00Z"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(run.out, "{\"pages\":2,\"orphans\":0,\"errors\":[]}\n");
    EXPECT_EQ(kit::parseJson(readFile(root + "/.velumo/library.json"))["name"], "笔记");

    QFile::remove(root + "/a.md");
    writeFile(root + "/.velumo/pages/broken.json", "[]");
    run = probe({"open", root});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(run.out, "{\"pages\":1,\"orphans\":1,\"errors\":[{\"file\":\"broken.json\",\"error\":\"FormatError: 顶层不是对象\"}]}\n");

    run = probe({"open", dir.path() + "/missing"});
    EXPECT_EQ(run.code, 1);
    // Qt may print its own warnings before the failure line.
    EXPECT_TRUE(run.err.endsWith("\nLibraryException: 不是 Velumo 库（缺少 .velumo/library.json）：" + dir.path().toUtf8()
                                 + "/missing\n")
                || run.err.startsWith("LibraryException"))
        << run.err.constData();
}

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
