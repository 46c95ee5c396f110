// `velumo-probe ui` in a 1280 × 800 window, in every theme and both languages: the one-line labels a user
// needs are whole — the collapsed find box's hint, "＋ New Folder" and the status bar's texts while find
// hints show (the hint itself may give way).

#include "kit/json/json.h"
#include "l10n/l.h"
#include "support/probe_run.h"
#include "support/test_files.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme_name.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using velumo::test::writeFile;

namespace {

// The nodes of a `tree` answer, flattened.
void collect(const kit::Json& nodes, QList<kit::Json>& into)
{
    for (const kit::Json& node : nodes) {
        into.append(node);
        if (node.contains("children"))
            collect(node["children"], into);
    }
}

// Per theme, the script's lines: the theme, settle, the find box, the footer, the find (click, type,
// settle), the status bar, leaving the find (two Escapes, settle).
constexpr int kLinesPerTheme = 11;
constexpr int kFindBoxLine = 2;
constexpr int kFooterLine = 3;
constexpr int kStatusBarLine = 7;
// Before the themes: settle, the page opened, settle, the source editor, settle.
constexpr int kOpeningLines = 5;

void expectWholeLabels(const QString& language)
{
    QTemporaryDir library;
    writeFile(library.filePath(QStringLiteral("Meeting notes for the quarterly planning.md")),
              "# Plan\n\nSee the long list of things to do before the end of the quarter.\n");
    const L& en = L::forLanguage(QStringLiteral("en"));
    // The source editor, whose status bar shows the caret's position too.
    QString script = QStringLiteral("settle\nclick page:Meeting notes for the quarterly planning.md\nsettle\nkey Ctrl+E\nsettle\n");
    QStringList themes;
    for (const PalettePtr& palette : Palette::all()) {
        themes.append(palette->id);
        script += QStringLiteral("menu View>Theme>%1\nsettle\n"
                                 "tree findField\ntree newFolderButton\n"
                                 "click findField\ntype the\nsettle\ntree statusBar\nkey Esc\nkey Esc\nsettle\n")
                      .arg(themeName(en, palette->id));
    }
    const test::ProbeRun run = test::probeUi(script.toUtf8(), {QStringLiteral("--open"), library.path(), QStringLiteral("--lang"),
                                                               language, QStringLiteral("--size"), QStringLiteral("1280x800")});
    const QList<kit::Json> lines = run.jsonLines();
    ASSERT_EQ(lines.size(), kOpeningLines + kLinesPerTheme * themes.size()) << run.err.constData();
    for (const kit::Json& line : lines)
        ASSERT_EQ(line["ok"], true) << line.dump();

    for (int t = 0; t < themes.size(); ++t) {
        const std::string where = language.toStdString() + " " + themes[t].toStdString();
        const int first = kOpeningLines + kLinesPerTheme * t;
        QList<kit::Json> nodes;
        for (const int tree : {kFindBoxLine, kFooterLine, kStatusBarLine})
            collect(lines[first + tree]["tree"], nodes);
        int checked = 0;
        for (const kit::Json& node : nodes) {
            if (!node.contains("cut") || node["key"] == "statusHints")
                continue;
            ++checked;
            EXPECT_EQ(node["cut"], false) << where << ": " << node.dump();
        }
        // The find box's hint, the new folder label, and the status bar's format, count, position and save state.
        EXPECT_GE(checked, 6) << where;
    }
}

} // namespace

TEST(LabelsFitProbe, NeededLabelsAreWholeInEveryThemeAt1280PixelsInEnglish)
{
    expectWholeLabels(QStringLiteral("en"));
}

TEST(LabelsFitProbe, NeededLabelsAreWholeInEveryThemeAt1280PixelsInChinese)
{
    expectWholeLabels(QStringLiteral("zh"));
}
