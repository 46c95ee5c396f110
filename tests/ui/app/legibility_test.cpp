// Every screen the probe reaches, Qt's own dialogs among them (its file dialog with a new folder being
// named, its message box, its print dialog), in every theme and both languages, read from its rendered pixels
// (`velumo-probe ui`'s `legibility`): each visible text must stand out from what lies behind it (4.5:1; 3:1
// for texts of 18 px and more, placeholders, disabled controls and symbols), and under Chinese no text may
// hold Latin words but names, keys and the user's own content.
//
// One test per theme, so that CTest runs the themes in parallel. Each starts two probe runs at once: one in
// English and one in Chinese, each touring every screen from the welcome page on; the English run then
// switches to Chinese while it runs and tours the main screens again, so that what follows a live switch is
// read too. Every screen is read once the theme has been switched away and back while it was open.

#include "domain/theme_ids.h"
#include "kit/json/json.h"
#include "l10n/l.h"
#include "support/test_files.h"
#include "ui/theme/body_font.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme_name.h"
#include "ui/trash/trash_look.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace velumo;
using velumo::test::writeFile;

namespace {

// The tour, one screen after another. Each `legibility` reads the visible windows; the comment before it
// names the screen in the test's messages. {theme}, {pair} and {import} are filled in per run.
const char* const kTour = R"(settle
// welcome page
legibility
click themeButton
await themePicker
// theme picker
legibility
key Esc
click bodyFontButton
await fontPicker
// font picker, without a font catalogue
legibility
key Esc
click languageButton
// language menu
legibility
answer cancel
click recent:我的库
settle
// workspace, no page selected
legibility
click page:计划.md
settle
menu View>Theme>{pair}
settle
menu View>Theme>{theme}
settle
// rich-text editor with tags, after the theme was switched away and back
legibility
key Ctrl+F
type 42
await findCount
// find bar with a match
legibility
key Esc
click addTag
await tagField
// Add tag dialog
legibility
answer cancel
click fmt:style
// paragraph style menu
legibility
answer cancel
click fmt:color
await color:custom
// text colour panel
legibility
click color:custom
await customColorField
// custom colour dialog
legibility
click customColor:cancel
click shareButton
// share menu
legibility
key Esc
menu File>Print…
await print:dialog
// Qt's print dialog
legibility
key Esc
settle
menu View>Edit / Read
settle
// source editor of a Markdown page
legibility
click fmt:heading
// heading menu
legibility
answer cancel
click page:记录.txt
settle
// source editor of a plain-text page
legibility
click lockButton
settle
// read-only page
legibility
click lockButton
settle
menu View>Edit / Read
settle
menu File
// File menu
legibility
key Esc
menu File>Open Recent
// Open Recent menu
legibility
key Esc
key Esc
menu View
// View menu
legibility
key Esc
menu View>Theme
// Theme menu
legibility
key Esc
key Esc
menu View>Language
// Language menu
legibility
key Esc
key Esc
menu Help
// Help menu
legibility
key Esc
rclick page:计划.md
// page context menu
legibility
answer cancel
rclick folder:资料
// folder context menu with its colours
legibility
answer cancel
menu File>New Page…
await promptName
// name prompt
legibility
answer cancel
rclick page:计划.md
click move
await folderPicker:ok
// folder picker, nothing chosen yet
legibility
pick cancel
rclick folder:资料
click rename
answer 计划.md
await errorBanner:text
// error banner with a library failure
legibility
click errorBanner:close
click newView
await viewDialog
// smart-view dialog
legibility
click dialog:cancel
menu Help>About Velumo
await about
// About dialog
legibility
click about:licences
await licences
// font licences
legibility
key Esc
click about:close
click tagRow:工作
settle
// pages of a tag
legibility
click search
type 42
settle
// search results
legibility
key Esc
click folder:
settle
rclick page:记录.txt
click delete
await confirmDialog
// confirmation
legibility
answer ok
settle
click trashRow
settle
click trashItem:记录.txt
settle
// trash with its preview
legibility
{trash looks}click emptyTrashButton
await confirmDialog
// Empty Trash confirmation
legibility
answer cancel
click folder:
settle
menu File>Import from Snipora…
await importDialog
// import dialog
legibility
click importChooseFile
await fileDialog
// Qt's file dialog
legibility
click newFolderButton
// Qt's file dialog, naming a new folder
legibility
key Esc
qtmessage 摘录.snxml
await qt:messageBox
// Qt's message box
legibility
key Esc
pick {import}
click importIntoCurrent
click importNext
await importStart
// import preview
legibility
click importStart
await importClose
// import report
legibility
click importClose
settle
quickpanel
menu View>Quick Panel
await panelSearch
// quick panel
legibility
click panelTab:note
await panelSaveFolder
// quick panel, quick note
legibility
key Esc
menu View>Quick Panel Shortcut…
await hotkeyDialog
// quick panel shortcut dialog
legibility
click hotkeyCancel
)";

// The trash's other looks; the bauhaus themes have one look of their own instead.
const char* const kTrashLooks = R"(click trashStyle:dashed
settle
// trash, dashed look
legibility
click trashStyle:striped
settle
// trash, striped look
legibility
)";

// After the tour of the English run: the language switched while the program runs.
const char* const kLiveSwitch = R"(menu View>Language>简体中文
settle
click folder:
settle
// after switching to Chinese: workspace
legibility
click page:计划.md
settle
// after switching to Chinese: rich-text editor
legibility
menu View>Edit / Read
settle
// after switching to Chinese: source editor
legibility
click fmt:heading
// after switching to Chinese: heading menu
legibility
answer cancel
menu View>Edit / Read
settle
click themeButton
await themePicker
// after switching to Chinese: theme picker
legibility
key Esc
click trashRow
settle
// after switching to Chinese: trash
legibility
)";

// Latin words a Chinese window may show. Names: the program, the import's source and its file type, formats,
// the fonts, the languages in their own names, the theme names that are the same in both languages; keys;
// the sample before a custom colour's ratio. Compared without regard to case.
const QStringList kAllowedPhrases = {
    QStringLiteral("Velumo"), QStringLiteral("Snipora"), QStringLiteral("snxml"), QStringLiteral("notes.md"),
    QStringLiteral("Markdown"), QStringLiteral("Obsidian"), QStringLiteral("JSON"), QStringLiteral("YAML"),
    QStringLiteral("PDF"), QStringLiteral("TXT"), QStringLiteral("MD"), QStringLiteral("JetBrains Mono"),
    QStringLiteral("English"), QStringLiteral("Studio Dark"), QStringLiteral("Studio"), QStringLiteral("Polar Night"),
    QStringLiteral("Nordic"), QStringLiteral("Bauhaus Nacht"), QStringLiteral("Bauhaus"), QStringLiteral("Typographie"),
    QStringLiteral("Encre"), QStringLiteral("Mediterráneo"), QStringLiteral("Noche"), QStringLiteral("Legal Pad"),
    QStringLiteral("Night Shift"), QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Alt"),
    QStringLiteral("Super"), QStringLiteral("Esc"), QStringLiteral("Enter"), QStringLiteral("Tab"),
    QStringLiteral("Space"), QStringLiteral("Aa"),
    // The user's own content in the library below: its code block and the front matter the source shows.
    QStringLiteral("def"), QStringLiteral("return"), QStringLiteral("python"), QStringLiteral("tags"),
};

// Texts that are not the program's words: the font licences, shown as their authors wrote them.
const QStringList kForeignTextKeys = {QStringLiteral("licences:text"), QStringLiteral("licences:list")};
// The custom colour's sample is drawn in the chosen colour on purpose: its contrast is what it reports.
const QStringList kSampleKeys = {QStringLiteral("customColorSample")};

QStringList latinWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("\\p{Latin}+(?:['’-]\\p{Latin}+)*"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured();
        if (found.size() >= 2)
            words.append(found);
    }
    return words;
}

// The Latin words of a text that are not allowed: what remains once the allowed phrases are taken out. A
// text cut with an ellipsis (at its end, or in the middle of a path) may show a piece of an allowed word
// beside the ellipsis.
QStringList unexpectedWords(const QString& text, const QStringList& allowed)
{
    QString rest = text;
    for (const QString& phrase : allowed)
        rest.replace(phrase, QStringLiteral(" "), Qt::CaseInsensitive);
    QStringList words = latinWords(rest);
    if (!text.contains(QStringLiteral("…")))
        return words;
    const auto pieceOfAllowed = [&allowed](const QString& piece) {
        for (const QString& phrase : allowed)
            for (const QString& word : latinWords(phrase))
                if (word.contains(piece, Qt::CaseInsensitive))
                    return true;
        return false;
    };
    words.erase(std::remove_if(words.begin(), words.end(), pieceOfAllowed), words.end());
    return words;
}

// The words of the theme names that are the same in both languages: a name drawn on two lines under its
// swatch shows them one by one.
QStringList sameNameWords()
{
    const L& english = L::forLanguage(QStringLiteral("en"));
    const L& chinese = L::forLanguage(QStringLiteral("zh"));
    QStringList words;
    for (const ThemeIdEntry& entry : themeIdTable())
        if (themeName(english, entry.id) == themeName(chinese, entry.id))
            words += latinWords(themeName(english, entry.id));
    return words;
}

QString fill(QString script, const QString& theme, const QString& importFile)
{
    const L& english = L::forLanguage(QStringLiteral("en"));
    script.replace(QStringLiteral("{theme}"), themeName(english, theme));
    script.replace(QStringLiteral("{pair}"), themeName(english, Palette::byId(theme)->pairId));
    script.replace(QStringLiteral("{import}"), importFile);
    script.replace(QStringLiteral("{trash looks}"), trashGridOf(*Palette::byId(theme)) ? QString() : QString::fromUtf8(kTrashLooks));
    return script;
}

// The folders and files of one run: its application data, a library to start from (in Recent, as after an
// earlier session) and an export to import. The user's content is Chinese, so that every Latin word a
// Chinese window shows is the program's.
struct RunFolder {
    QTemporaryDir dir;
    QString appData = dir.filePath(QStringLiteral("app"));
    QString library = dir.filePath(QStringLiteral("我的库"));
    QString importFile = dir.filePath(QStringLiteral("摘录.snxml"));
    // The probe's working folder, where Qt's file dialog opens and makes its new folder.
    QString workFolder = dir.filePath(QStringLiteral("工作"));

    RunFolder()
    {
        writeFile(library + QStringLiteral("/计划.md"), R"(---
tags: [工作, 项目/一期]
---
# 一季度计划

这是**重点**内容，还有 #灵感 标签和 [[资料/参考]] 链接。

- 第一项
- [ ] 待办事项

> 引用的一段话

```python
def 你好():
    return 42
```
)");
        writeFile(library + QStringLiteral("/资料/参考.md"), "参考资料正文。\n");
        writeFile(library + QStringLiteral("/记录.txt"), "纯文本页面。\n第二行。\n");
        writeFile(importFile, R"(<?xml version="1.0" encoding="UTF-8"?>
<database>
    <databaseInfo><version>134481920</version></databaseInfo>
    <object type="FOLDER" id="f1"><attribute name="name" type="string">会议</attribute></object>
    <object type="TAG" id="t1"><attribute name="name" type="string">摘录</attribute></object>
    <object type="SNIPPET" id="s1">
        <attribute name="name" type="string">周会</attribute>
        <relationship name="list" type="1/1" destination="FOLDER" idrefs="f1"></relationship>
        <relationship name="assets" type="0/0" destination="ASSET" idrefs="a1 a2"></relationship>
        <relationship name="tags" type="0/0" destination="TAG" idrefs="t1"></relationship>
    </object>
    <object type="ASSET" id="a1">
        <attribute name="path" type="string">纪要.md</attribute>
        <attribute name="content" type="binary">IyDnuqropoEKCuS8muiuruimgeeCueOAggo=</attribute>
        <attribute name="notes" type="string">备注</attribute>
    </object>
    <object type="ASSET" id="a2">
        <attribute name="path" type="string">待办.txt</attribute>
        <attribute name="content" type="binary">5b6F5Yqe5LiACuW+heWKnuS6jAo=</attribute>
    </object>
</database>
)");
        QDir().mkpath(workFolder);
        const QString missing = dir.filePath(QStringLiteral("旧的/不在了"));
        writeFile(appData + QStringLiteral("/settings.json"),
                  QStringLiteral("{\n  \"recentLibraries\": [\n    \"%1\",\n    \"%2\"\n  ],\n  \"reopenLast\": false\n}\n")
                      .arg(library, missing)
                      .toUtf8());
    }

    // The folders' own names, which the screens show (Recent, the import report, Qt's file and print dialogs
    // with the home folder): the user's content.
    QStringList pathNames() const
    {
        return dir.path().split(QLatin1Char('/'), Qt::SkipEmptyParts) + QDir::homePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
};

struct TourRun {
    QString language;
    QString script;
    std::unique_ptr<RunFolder> folder = std::make_unique<RunFolder>();
    // The probe writes to files: two runs at once never wait on a full pipe.
    QString output = folder->dir.filePath(QStringLiteral("output.jsonl"));
    QString errors = folder->dir.filePath(QStringLiteral("errors.txt"));
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
};

// The screen names of the script's `legibility` lines, in order.
QStringList screenNames(const QString& script)
{
    QStringList names;
    QString last;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("// ")))
            last = line.mid(3);
        else if (line == QLatin1String("legibility"))
            names.append(last);
    }
    return names;
}

QString describe(const kit::Json& text)
{
    return QStringLiteral("“%1” (%2, %3) %4:1 < %5:1, %6 on %7")
        .arg(kit::fromStd(text["text"].get<std::string>()), kit::fromStd(text["key"].get<std::string>()),
             kit::fromStd(text["kind"].get<std::string>()))
        .arg(text["ratio"].get<double>())
        .arg(text["required"].get<double>())
        .arg(kit::fromStd(text["ink"].get<std::string>()), kit::fromStd(text["background"].get<std::string>()));
}

// What the run's output says is wrong: commands that failed, illegible texts and, under Chinese, Latin words
// that are not allowed. One line each, deduplicated.
QStringList findings(TourRun& run)
{
    const QStringList screens = screenNames(run.script);
    // The system font's row names the family the system draws its font in.
    QStringList allowed = kAllowedPhrases + run.folder->pathNames() + QStringList{BodyFont::platformFamily()};
    // Longer phrases first, so that a phrase inside another ("MD" in a folder's name) does not break it.
    std::sort(allowed.begin(), allowed.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList found;
    const auto note = [&found](const QString& line) {
        if (!found.contains(line))
            found.append(line);
    };
    int screen = 0;
    for (const QByteArray& line : test::readFile(run.output).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const kit::Json out = kit::parseJson(line);
        const QString command = kit::fromStd(out["cmd"].get<std::string>());
        const QString argument = out.contains("arg") ? kit::fromStd(out["arg"].get<std::string>()) : QString();
        if (!out["ok"].get<bool>())
            note(QStringLiteral("%1: `%2 %3` failed: %4")
                     .arg(run.language, command, argument, kit::fromStd(out["error"].get<std::string>())));
        if (command != QLatin1String("legibility") || !out["ok"].get<bool>())
            continue;
        const QString where = run.language + QStringLiteral(", ") + screens.value(screen++);
        for (const kit::Json& text : out["failures"])
            if (!kSampleKeys.contains(kit::fromStd(text["key"].get<std::string>())))
                note(where + QStringLiteral(": ") + describe(text));
        if (!out.contains("latin"))
            continue;
        for (const kit::Json& text : out["latin"]) {
            const QString shown = kit::fromStd(text["text"].get<std::string>());
            const QString key = kit::fromStd(text["key"].get<std::string>());
            const QStringList words = unexpectedWords(shown, key.startsWith(QStringLiteral("swatch:")) ? allowed + sameNameWords() : allowed);
            if (!words.isEmpty() && !kForeignTextKeys.contains(key))
                note(QStringLiteral("%1: “%2” (%3) holds %4").arg(where, shown, key, words.join(QStringLiteral(", "))));
        }
    }
    return found;
}

class Legibility : public ::testing::TestWithParam<std::string> {};

TEST_P(Legibility, EveryScreenInBothLanguages)
{
    const QString theme = QString::fromStdString(GetParam());
    TourRun english;
    english.language = QStringLiteral("en");
    TourRun chinese;
    chinese.language = QStringLiteral("zh");
    english.script = fill(QString::fromUtf8(kTour) + QString::fromUtf8(kLiveSwitch), theme, english.folder->importFile);
    chinese.script = fill(QString::fromUtf8(kTour), theme, chinese.folder->importFile);
    for (TourRun* run : {&english, &chinese}) {
        const QString scriptFile = run->folder->dir.filePath(QStringLiteral("tour.txt"));
        writeFile(scriptFile, run->script.toUtf8());
        run->process->setWorkingDirectory(run->folder->workFolder);
        run->process->setStandardOutputFile(run->output);
        run->process->setStandardErrorFile(run->errors);
        // Wide enough for every theme's toolbar to show all its controls in the row (none in its "more" menu).
        run->process->start(QStringLiteral(VELUMO_PROBE),
                            {QStringLiteral("ui"), QStringLiteral("--appdata"), run->folder->appData, QStringLiteral("--theme"),
                             theme, QStringLiteral("--lang"), run->language, QStringLiteral("--size"), QStringLiteral("1600x900"),
                             QStringLiteral("--script"), scriptFile});
    }
    QStringList found;
    for (TourRun* run : {&english, &chinese}) {
        // A limit for a run that hangs, not a pause: the runs end on their own.
        ASSERT_TRUE(run->process->waitForFinished(15 * 60 * 1000)) << run->language.toStdString();
        found += findings(*run);
        if (run->process->exitStatus() != QProcess::NormalExit)
            found.append(run->language + QStringLiteral(": the probe crashed: ") + QString::fromUtf8(test::readFile(run->errors).right(2000)));
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

std::vector<std::string> allThemes()
{
    std::vector<std::string> ids;
    for (const ThemeIdEntry& entry : themeIdTable())
        ids.push_back(entry.id.toStdString());
    return ids;
}

INSTANTIATE_TEST_SUITE_P(AllThemes, Legibility, ::testing::ValuesIn(allThemes()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return QString::fromStdString(info.param).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

} // namespace
