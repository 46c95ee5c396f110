// The real window (`velumo-probe ui`) at the sizes where it gets tight: the editors' toolbars stay one row
// at 1,024 and 1,280 px, and at the smallest window (760 × 480) no label is cut, in any theme and either
// language.

#include "domain/theme_ids.h"
#include "kit/json/json.h"
#include "support/probe_run.h"
#include "support/test_files.h"

#include <QStringList>
#include <climits>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace velumo;
using kit::Json;
using test::writeFile;

namespace {

const QByteArray kPage = "# Field notes\n\nA paragraph of the page, long enough to wrap in a narrow editor. 中文的句子。\n\n"
                         "## Section\n\n- one\n- two\n";

// Runs a script on the library holding notes.md in a window of `size` ("WxH"); answers its lines.
QList<Json> run(const QString& size, const QString& language, const QString& theme, const QByteArray& script)
{
    // A library of a name of usual length (the temporary folder's would change from run to run).
    QTemporaryDir folder;
    const QString library = folder.filePath(QStringLiteral("Research Notes"));
    writeFile(library + QStringLiteral("/notes.md"), kPage);
    const test::ProbeRun probe = test::probeUi(script, {QStringLiteral("--open"), library, QStringLiteral("--size"), size,
                                                        QStringLiteral("--lang"), language, QStringLiteral("--theme"), theme});
    EXPECT_EQ(probe.code, 0) << probe.err.right(2000).constData();
    return probe.jsonLines();
}

// Calls `visit` for every node of a tree.
void walk(const Json& nodes, const std::function<void(const Json&)>& visit)
{
    for (const Json& node : nodes) {
        visit(node);
        if (node.contains("children"))
            walk(node["children"], visit);
    }
}

QList<Json> trees(const QList<Json>& lines)
{
    QList<Json> found;
    for (const Json& line : lines)
        if (line.contains("tree"))
            found << line["tree"];
    return found;
}

const QByteArray kRichAndSource = "settle\nclick page:notes.md\nsettle\ntree\nkey Ctrl+E\nsettle\ntree\n";

} // namespace

// Each toolbar is one row: its buttons and drop-downs all stand at one height; what does not fit is in the
// "more" menu at the row's end.
TEST(WindowFit, TheToolbarsAreOneRowAt1024And1280Pixels)
{
    for (const char* size : {"1024x768", "1280x800"}) {
        for (const char* language : {"en", "zh"}) {
            const QList<Json> shown = trees(run(QString::fromLatin1(size), QString::fromLatin1(language), QStringLiteral("xuan"),
                                                kRichAndSource));
            ASSERT_EQ(shown.size(), 2) << size << " " << language;
            for (int mode = 0; mode < 2; ++mode) {
                const std::string where = std::string(size) + " " + language + (mode ? " source" : " rich");
                // The toolbar's controls (keys "fmt:…"), top and bottom: one row when one band crosses them all.
                int lowestBottom = INT_MAX;
                int highestTop = INT_MIN;
                QStringList keys;
                walk(shown[mode], [&](const Json& node) {
                    const QString key = node["key"].is_string() ? QString::fromStdString(node["key"].get<std::string>()) : QString();
                    if (!key.startsWith(QStringLiteral("fmt:")))
                        return;
                    const Json& rect = node["geometry"];
                    highestTop = std::max(highestTop, rect[1].get<int>());
                    lowestBottom = std::min(lowestBottom, rect[1].get<int>() + rect[3].get<int>());
                    keys << key;
                });
                EXPECT_GE(keys.size(), 4) << where;
                EXPECT_LT(highestTop, lowestBottom) << where << ": " << keys.join(QLatin1Char(' ')).toStdString();
                // What the row leaves out is in the "more" menu.
                EXPECT_TRUE(keys.contains(QStringLiteral("fmt:image")) || keys.contains(QStringLiteral("fmt:more"))) << where;
            }
        }
    }
}

class WindowFit : public ::testing::TestWithParam<std::string> {};

// The workspace without a page, with a page in either editor, and the welcome page, at 760 × 480: every
// label and placeholder the probe can measure shows whole.
TEST_P(WindowFit, AtTheSmallestWindowNoLabelIsCut)
{
    const QString theme = QString::fromStdString(GetParam());
    for (const char* language : {"en", "zh"}) {
        const QList<Json> shown = trees(run(QStringLiteral("760x480"), QString::fromLatin1(language), theme,
                                            "settle\ntree\n" + kRichAndSource + "menu File>Close Library\nsettle\ntree\n"));
        ASSERT_EQ(shown.size(), 4) << language;
        for (const Json& tree : shown)
            walk(tree, [&](const Json& node) {
                EXPECT_NE(node.value("cut", false), true) << language << ": " << node.dump();
            });
    }
}

std::vector<std::string> allThemes()
{
    std::vector<std::string> ids;
    for (const ThemeIdEntry& entry : themeIdTable())
        ids.push_back(entry.id.toStdString());
    return ids;
}

INSTANTIATE_TEST_SUITE_P(EveryTheme, WindowFit, ::testing::ValuesIn(allThemes()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return QString::fromStdString(info.param).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });
