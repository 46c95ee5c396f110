// `velumo-probe ui` deletes a page, opens the trash, previews the page, puts it back, deletes another
// one and empties the trash, all through the screens' keys and dialogs.

#include "kit/json/json.h"
#include "support/probe_run.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using velumo::test::writeFile;

namespace {

// The text of the first node with this key in a `tree` answer; none when no node has the key.
std::optional<std::string> textOf(const kit::Json& nodes, const std::string& key)
{
    // Searches depth first: a node is compared before its children, and siblings in their order,
    // so the first match wins and its text is handed up through the recursion.
    for (const kit::Json& node : nodes) {
        if (node["key"] == key)
            return node["text"].get<std::string>();
        // A node may lack children, so the member is tested for before it is read.
        if (node.contains("children"))
            if (auto found = textOf(node["children"], key))
                return found;
    }
    return std::nullopt;
}

} // namespace

// Each script line yields one answer, so the command on line n is read at index n - 1. Adding or
// removing a command shifts the indices below and the expected count of 25.
TEST(TrashProbe, DeletePreviewPutBackAndEmpty)
{
    QTemporaryDir library;
    writeFile(library.filePath(QStringLiteral("alpha.md")), "# Alpha\nfirst page\n");
    writeFile(library.filePath(QStringLiteral("beta.md")), "# Beta\n");
    // Deleting takes two answers, one for the entry of the context menu and one for the dialog
    // that confirms it. A settle comes before each state, so that the answer describes the
    // finished change.
    const QByteArray script = "settle\n"
                              "rclick page:alpha.md\n"
                              "answer delete\n"
                              "answer ok\n"
                              "settle\n"
                              "click trashRow\n"
                              "settle\n"
                              "click trashItem:alpha.md\n"
                              "settle\n"
                              "state\n"
                              "tree trashPreview\n"
                              "click trash:restore:alpha.md\n"
                              "answer ok\n"
                              "settle\n"
                              "state\n"
                              "rclick page:beta.md\n"
                              "answer delete\n"
                              "answer ok\n"
                              "settle\n"
                              "click trashRow\n"
                              "settle\n"
                              "click emptyTrashButton\n"
                              "answer ok\n"
                              "settle\n"
                              "state\n";
    const test::ProbeRun run = test::probeUi(script, {QStringLiteral("--open"), library.path()});
    ASSERT_TRUE(test::allCommandsOk(run, 25));
    const QList<kit::Json> lines = run.jsonLines();

    // Index 9 is the tenth command, the first state, taken while alpha.md is previewed.
    const kit::Json& previewing = lines[9]["state"];
    EXPECT_EQ(previewing["trashSelected"], true);
    EXPECT_EQ(previewing["trash"], kit::Json::array({"alpha.md"}));
    EXPECT_NE(previewing["trashItemId"], nullptr);
    // The result is an optional, so this checks that a node with the key exists, whatever its
    // text.
    EXPECT_TRUE(textOf(lines[10]["tree"], "readingView")) << lines[10].dump();
    EXPECT_TRUE(textOf(lines[10]["tree"], "trashReadOnlyBar")) << lines[10].dump();

    // Putting the page back also opens it and leaves the trash.
    const kit::Json& restored = lines[14]["state"];
    EXPECT_EQ(restored["trash"], kit::Json::array());
    EXPECT_EQ(restored["trashSelected"], false);
    EXPECT_EQ(restored["page"], "alpha.md");

    // Emptying, unlike putting back, leaves the trash selected.
    const kit::Json& emptied = lines[24]["state"];
    EXPECT_EQ(emptied["trash"], kit::Json::array());
    EXPECT_EQ(emptied["trashSelected"], true);
}
