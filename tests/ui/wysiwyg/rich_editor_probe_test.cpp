// `velumo-probe ui` edits a Markdown page in the rich-text editor and in the source editor, switching modes
// with Ctrl+E, and the page file follows every step.

#include "kit/json/json.h"
#include "support/probe_run.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using velumo::test::readFile;
using velumo::test::writeFile;

TEST(RichEditorProbe, TypingInEitherModeReachesThePageFile)
{
    QTemporaryDir library;
    const QString page = library.filePath(QStringLiteral("a.md"));
    writeFile(page, "Hello\n");
    // A press under the page's text puts the caret at its end; Ctrl+E switches modes, also from inside the
    // rich-text editor.
    const QByteArray script = "settle\n"
                              "click page:a.md\n"
                              "settle\n"
                              "click wysiwyg:editor\n"
                              "type  world\n"
                              "key Ctrl+E\n"
                              "settle\n"
                              "state\n"
                              "click sourceEditor\n"
                              "key Ctrl+End\n"
                              "type more\n"
                              "click page:a.md\n"
                              "key Ctrl+E\n"
                              "settle\n"
                              "state\n"
                              "click wysiwyg:editor\n"
                              "type !\n"
                              "wait 700\n"
                              "settle\n";
    const test::ProbeRun run = test::probeUi(script, {QStringLiteral("--open"), library.path()});
    ASSERT_TRUE(test::allCommandsOk(run, 19));
    const QList<kit::Json> lines = run.jsonLines();
    EXPECT_EQ(lines[7]["state"]["mode"], "source");
    EXPECT_EQ(lines[14]["state"]["mode"], "edit");
    // The switch to Source saved the rich-text edit; the switch back saved the source edit and loaded it.
    EXPECT_EQ(readFile(page), "Hello world\nmore!");
}
