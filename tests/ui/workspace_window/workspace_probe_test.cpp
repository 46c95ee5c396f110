// `velumo-probe ui` drives the workspace window by its keys, and the controller's state follows.

#include "kit/json/json.h"
#include "support/probe_run.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using velumo::test::writeFile;

// Runs one script against a temporary library and reads the states it prints. The selections build
// on each other: a folder, a page in it, a tag, then a search that Esc ends.
TEST(WorkspaceProbe, FoldersTagsPagesAndSearchThroughTheirKeys)
{
    QTemporaryDir library;
    writeFile(library.filePath(QStringLiteral("Projects/Alpha/plan.md")), "# Plan\nShip it #work\n");
    writeFile(library.filePath(QStringLiteral("Projects/notes.md")), "# Notes\n");
    writeFile(library.filePath(QStringLiteral("inbox.md")), "# Inbox\n#work later\n");
    // The 17 commands give one output line each, so a command's position from zero is its index in
    // the output: the four state commands are 6, 9, 13 and 16. Adding or removing a command shifts
    // the indexes below. Projects has to be expanded before the row of Alpha inside it can be
    // clicked.
    const QByteArray script = "settle\n"
                              "click folder:Projects\n"
                              "click folderToggle:Projects\n"
                              "click folder:Projects/Alpha\n"
                              "click page:Projects/Alpha/plan.md\n"
                              "settle\n"
                              "state\n"
                              "click tagRow:work\n"
                              "settle\n"
                              "state\n"
                              "click search\n"
                              "type inbox\n"
                              "settle\n"
                              "state\n"
                              "key Esc\n"
                              "settle\n"
                              "state\n";
    const test::ProbeRun run = test::probeUi(script, {QStringLiteral("--open"), library.path()});
    // Has to be an assertion that stops the test, because the fixed indexes below would run past a
    // shorter output.
    ASSERT_TRUE(test::allCommandsOk(run, 17));
    const QList<kit::Json> lines = run.jsonLines();

    const kit::Json& page = lines[6]["state"];
    EXPECT_EQ(page["folder"], "Projects/Alpha");
    // Alpha is selected but was not toggled, so it is missing here.
    EXPECT_EQ(page["expanded"], kit::Json::array({"Projects"}));
    EXPECT_EQ(page["page"], "Projects/Alpha/plan.md");
    EXPECT_EQ(lines[9]["state"]["tag"], "work");
    EXPECT_EQ(lines[13]["state"]["query"], "inbox");
    const kit::Json& back = lines[16]["state"];
    EXPECT_EQ(back["query"], "");
    // The tag chosen before the search does not come back; the folder chosen before the tag does.
    EXPECT_EQ(back["tag"], nullptr);
    EXPECT_EQ(back["folder"], "Projects/Alpha") << "Esc shows the selected folder again";
}
