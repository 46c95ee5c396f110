// `velumo-probe ui` formats a line of a Markdown page with the rich-text toolbar (its buttons clicked by their
// keys) and the page file takes the formatting.

#include "kit/json/json.h"
#include "support/probe_run.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using velumo::test::readFile;
using velumo::test::writeFile;

TEST(WysiwygToolbarProbe, SizeColourAndBlockTypeReachThePageFile)
{
    QTemporaryDir library;
    const QString page = library.filePath(QStringLiteral("a.md"));
    writeFile(page, "Title\n\nSome **bold** text\n");
    // A press under the text puts the caret at its end; Shift+Home selects the last line.
    const QByteArray script = "settle\n"
                              "click page:a.md\n"
                              "settle\n"
                              "click wysiwyg:editor\n"
                              "key Shift+Home\n"
                              "click fmt:size\n"
                              "answer 1.5\n"
                              "click fmt:color\n"
                              "click color:red\n"
                              "key Up\n"
                              "click fmt:style\n"
                              "answer 2\n"
                              "wait 700\n"
                              "settle\n";
    const test::ProbeRun run = test::probeUi(script, {QStringLiteral("--open"), library.path()});
    for (const kit::Json& line : run.jsonLines())
        EXPECT_EQ(line["ok"], true) << line.dump();
    EXPECT_EQ(run.code, 0) << run.err.constData();
    EXPECT_EQ(readFile(page), "## Title\n\n<span style=\"color:#ba3728;font-size:1.5em\">Some **bold** text</span>\n");
}
