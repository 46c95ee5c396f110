// velumo-probe doc: a page document driven by a script, run as a separate process.
#include "kit/crypto/sha256.h"
#include "kit/json/json.h"
#include "library/library_store.h"
#include "support/probe_run.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// A library with the page a.md in a temporary folder, its application data beside it.
struct DocScript {
    QTemporaryDir dir;
    QString root = dir.path() + "/lib";
    QString appData = dir.path() + "/app";

    explicit DocScript(const QByteArray& page)
    {
        writeFile(root + "/a.md", page);
        LibraryStore::create(root, QStringLiteral("lib"));
    }
    // Runs the script on a.md; the output lines.
    QList<QByteArray> run(const QByteArray& script)
    {
        writeFile(dir.path() + "/script", script);
        const ProbeRun probeRun = probe({"doc", root, "--appdata", appData, "a.md", "--script", dir.path() + "/script"});
        EXPECT_EQ(probeRun.code, 0) << probeRun.err.constData();
        return probeRun.lines();
    }
};

} // namespace

TEST(ProbeDoc, ScriptOfEditsWaitsAndOutsideChanges)
{
    DocScript doc("\xEF\xBB\xBFhi\r\n");
    const QList<QByteArray> lines = doc.run(R"(# typing at the caret (the start), a pause, then one write
type "ab"
wait 599
wait 1
write "theirs"
type "!"
write "other"
wait 5000
save
type "?"
remove
wait 600
close
)");
    ASSERT_EQ(lines.size(), 14) << lines.join('\n').constData();
    const auto line = [&](int n) { return kit::parseJson(lines.at(n)); };
    const auto sha = [](const QByteArray& bytes) { return kit::toStd(kit::sha256Hex(bytes)); };

    EXPECT_EQ(line(0)["saveState"], "saved");
    EXPECT_EQ(line(0)["charCount"], 2);
    EXPECT_EQ(line(0)["sha256"], sha("\xEF\xBB\xBFhi\r\n"));
    EXPECT_EQ(line(1)["saveState"], "dirty");
    EXPECT_EQ(line(1)["undoChange"], "typing “ab”");
    EXPECT_EQ(line(2)["saveState"], "dirty");
    EXPECT_EQ(line(3)["saveState"], "saved");
    EXPECT_EQ(line(3)["sha256"], sha("\xEF\xBB\xBF" "abhi\r\n"));
    // A saved page takes the other program's version silently.
    EXPECT_EQ(line(4)["problem"], "none");
    EXPECT_EQ(line(4)["canUndo"], false);
    EXPECT_EQ(line(4)["charCount"], 6);
    // Unsaved edits meeting another version: a conflict, and no autosave over it.
    EXPECT_EQ(line(6)["problem"], "externalConflict");
    EXPECT_EQ(line(7)["saveState"], "dirty");
    EXPECT_EQ(line(7)["sha256"], sha("other"));
    // Nor does a save before the next edit replace it.
    EXPECT_EQ(line(8)["saveState"], "dirty");
    EXPECT_EQ(line(8)["problem"], "externalConflict");
    EXPECT_EQ(line(8)["sha256"], sha("other"));
    EXPECT_EQ(line(10)["problem"], "missing");
    EXPECT_EQ(line(11)["saveState"], "failed");
    EXPECT_TRUE(line(11)["sha256"].is_null());
    // Closing with the page gone keeps the text in the recovery folder.
    const kit::Json recovery = line(12);
    ASSERT_TRUE(recovery["recovery"].is_string()) << lines.at(12).constData();
    const QString copy = kit::fromStd(recovery["recovery"].get<std::string>());
    EXPECT_TRUE(copy.startsWith(doc.appData + "/recovery/")) << qPrintable(copy);
    // The reload left the caret at the end of the other program's text, which replaced the words around it.
    EXPECT_EQ(readFile(copy), "theirs!?");
    EXPECT_TRUE(recovery["error"].is_null());
}

TEST(ProbeDoc, ClosingInConflictSetsTheTextAside)
{
    DocScript doc("original\n");
    const QList<QByteArray> lines = doc.run("type \"local edit \"\nwrite \"written by another program\\n\"\nwait 2000\nclose\n");
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').constData();
    const kit::Json setAside = kit::parseJson(lines.at(4));
    EXPECT_EQ(setAside["conflict"], true);
    ASSERT_TRUE(setAside["recovery"].is_string()) << lines.at(4).constData();
    EXPECT_EQ(readFile(kit::fromStd(setAside["recovery"].get<std::string>())), "local edit original\n");
    EXPECT_EQ(readFile(doc.root + "/a.md"), "written by another program\n");
}
