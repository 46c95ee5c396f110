// `velumo-probe ui`: the real application driven by a script, one JSON line per command.

#include "kit/json/json.h"
#include "support/probe_run.h"
#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using velumo::test::writeFile;

namespace {

QList<kit::Json> runScript(const QStringList& options, const QByteArray& script, int* code = nullptr)
{
    const test::ProbeRun run = test::probeUi(script, options);
    if (code)
        *code = run.code;
    const QList<kit::Json> lines = run.jsonLines();
    EXPECT_FALSE(lines.isEmpty()) << run.err.constData();
    return lines;
}

bool hasKey(const kit::Json& nodes, const std::string& key)
{
    for (const kit::Json& node : nodes) {
        if (node["key"].is_string() && node["key"].get<std::string>() == key)
            return true;
        if (node.contains("children") && hasKey(node["children"], key))
            return true;
    }
    return false;
}

} // namespace

TEST(ProbeUi, MenusStateTreeAndShotOnTheRealWindow)
{
    QTemporaryDir library;
    QTemporaryDir shots;
    writeFile(library.filePath(QStringLiteral("a.md")), "# A\n");
    const QString shot = shots.filePath(QStringLiteral("window.png"));
    int code = 0;
    const QList<kit::Json> lines = runScript(
        {QStringLiteral("--open"), library.path(), QStringLiteral("--size"), QStringLiteral("900x620")},
        "tree\n"
        "// the Chinese labels work while the window is English\n"
        "menu 查看>主题>墨夜\n"
        "menu View>Language>简体中文\n"
        "settle\n"
        "state\n"
        "menu File>Print…\n"
        "click no-such-key\n"
        "shot " + shot.toUtf8() + "\n",
        &code);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(hasKey(lines[0]["tree"], "workspacePage"));
    EXPECT_TRUE(hasKey(lines[0]["tree"], "menuBar"));
    EXPECT_EQ(lines[1]["key"], "menu:theme:moye");
    const kit::Json& state = lines[4]["state"];
    EXPECT_EQ(state["theme"], "moye");
    EXPECT_EQ(state["language"], "zh");
    EXPECT_TRUE(state["library"].is_string());
    EXPECT_EQ(lines[5]["ok"], false) << "Print is disabled without a selected page";
    EXPECT_EQ(lines[6]["ok"], false);
    EXPECT_EQ(lines[6]["error"], "ProbeError: no visible widget no-such-key");
    EXPECT_EQ(lines.back()["size"], kit::Json::array({900, 620}));
    EXPECT_EQ(QImage(shot).size(), QSize(900, 620));
    EXPECT_EQ(code, 1) << "a failed command makes the run fail";
}

// As a user would: a new library from the welcome page, a folder and a page from the File menu, then the
// library closed, kept in Recent when forgetting it is declined, and opened again from there.
TEST(ProbeUi, WelcomePageToNewLibraryToNewPageAndBack)
{
    QTemporaryDir parent;
    const QList<kit::Json> lines = runScript(
        {},
        "click newLibrary\n"
        "answer Notes\n"
        "pick " + parent.path().toUtf8() + "\n"
        "settle\n"
        "menu File>New Folder…\n"
        "answer Ideas\n"
        "settle\n"
        "menu File>New Page…\n"
        "answer  First page \n"
        "settle\n"
        "state\n"
        "menu File>Close Library\n"
        "settle\n"
        "tree welcomeRecent\n"
        "click forgetRecent:Notes\n"
        "answer cancel\n"
        "settle\n"
        "click recent:Notes\n"
        "settle\n"
        "state\n");
    ASSERT_EQ(lines.size(), 20);
    for (const kit::Json& line : lines)
        EXPECT_EQ(line["ok"], true) << line.dump();
    const std::string root = QDir(parent.path()).filePath(QStringLiteral("Notes")).toStdString();
    const kit::Json& created = lines[10]["state"];
    EXPECT_EQ(created["library"], root);
    EXPECT_EQ(created["folders"], kit::Json::array({"Ideas"}));
    EXPECT_EQ(created["page"], "Ideas/First page.md") << "the new page goes into the selected folder, its name trimmed";
    EXPECT_TRUE(QFileInfo(QDir(parent.path()).filePath(QStringLiteral("Notes/Ideas/First page.md"))).isFile());

    EXPECT_TRUE(hasKey(lines[13]["tree"], "recent:Notes")) << "closing shows the welcome page with the library in Recent";
    const kit::Json& reopened = lines.back()["state"];
    EXPECT_EQ(reopened["library"], root);
    EXPECT_EQ(reopened["folders"], kit::Json::array({"Ideas"}));
    EXPECT_EQ(reopened["error"], nullptr);
}

// What a script meets on the way: the keys after a dialog reach the main window again, `type` takes any
// text (here into the new page, whose editor has the caret), and `settle` waits for a tag's pages.
TEST(ProbeUi, KeysAfterADialogAnyTextAndATagsPages)
{
    QTemporaryDir library;
    writeFile(library.filePath(QStringLiteral("tagged.md")), "Body #topic\n");
    writeFile(library.filePath(QStringLiteral("other.md")), "Nothing here\n");
    const QList<kit::Json> lines = runScript(
        {QStringLiteral("--open"), library.path()},
        "settle\n"
        "menu File>New Page…\n"
        "answer Fresh\n"
        "settle\n"
        "type Hi 世界\n"
        "settle\n"
        "click tagRow:topic\n"
        "settle\n"
        "tree pageList\n");
    ASSERT_EQ(lines.size(), 9);
    for (const kit::Json& line : lines)
        EXPECT_EQ(line["ok"], true) << line.dump();
    EXPECT_EQ(test::readFile(library.filePath(QStringLiteral("Fresh.md"))), "Hi 世界\n");
    EXPECT_TRUE(hasKey(lines.back()["tree"], "page:tagged.md"));
    EXPECT_FALSE(hasKey(lines.back()["tree"], "page:other.md"));
}

// Qt's own file dialog opens a message box of its own in an event loop of its own (here: Enter on a folder that
// does not exist): the probe answers it, so the command and the script go on instead of hanging.
TEST(ProbeUi, AnswersTheWindowsOfQtsOwnFileDialog)
{
    QTemporaryDir library;
    writeFile(library.filePath(QStringLiteral("a.md")), "# A\n");
    const test::ProbeRun run = test::probeUi("menu File>Open Library…\n"
                                             "click fileNameEdit\n"
                                             "type /no/such/folder\n"
                                             "key Return\n"
                                             "state\n"
                                             "pick cancel\n",
                                             {QStringLiteral("--open"), library.path()});
    const QList<kit::Json> lines = run.jsonLines();
    ASSERT_EQ(lines.size(), 6) << run.err.constData();
    for (const kit::Json& line : lines)
        EXPECT_EQ(line["ok"], true) << line.dump();
    EXPECT_TRUE(run.err.contains("velumo-probe: answered Qt's message box")) << run.err.constData();
    EXPECT_TRUE(lines[4]["state"]["library"].is_string()) << "the library stays open";
}
