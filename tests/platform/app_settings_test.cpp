/*
 * Checks how the application's settings are read from settings.json, changed through setters and
 * written back. A test mostly puts a file into a temporary folder, loads it, calls setters and
 * then looks at three things: the value in memory, the setter's result, and the file, often by
 * loading it a second time. Default themes depend on the system locale, which is a replaceable
 * function shared by the whole process, so the fixture fixes it before each test and puts it back
 * afterwards. Several tests delete the file between two calls, so that its reappearance shows that
 * the second call wrote.
 */
#include "platform/app_settings.h"

#include "kit/fs/fs_error.h"
#include "support/qt_print.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using kit::Json;

namespace {

// Gives each test an empty temporary folder and the locale en_US, under which the default themes
// are "studio" and "studio-dark". Tests that depend on another locale call setLocale before they
// load.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before setLocale, which overwrites the function that TearDown has to restore.
        m_savedLocale = AppSettings::systemLocale;
        setLocale(QStringLiteral("en_US"));
    }
    void TearDown() override { AppSettings::systemLocale = m_savedLocale; }

    static void setLocale(const QString& name)
    {
        // Captures the name by value, because the function is called long after the reference
        // passed in may have gone.
        AppSettings::systemLocale = [name] { return name; };
    }

    QString filePath() const { return m_dir.filePath(QStringLiteral("settings.json")); }
    bool fileExists() const { return QFile::exists(filePath()); }

    void writeFile(const QByteArray& bytes) const { test::writeFile(filePath(), bytes); }
    QByteArray readFile() const { return test::readFile(filePath()); }

    AppSettings loadFrom(const QByteArray& bytes) const
    {
        writeFile(bytes);
        return AppSettings::load(m_dir.path());
    }

    // Reads the file afresh, so load().x() tells what was saved, while s.x() tells only what the
    // object holds.
    AppSettings load() const { return AppSettings::load(m_dir.path()); }

    QTemporaryDir m_dir;

private:
    std::function<QString()> m_savedLocale;
};

// One field of the settings as JSON, by its getter's name.
Json field(const AppSettings& s, const std::string& name)
{
    // Strings come back as JSON strings and numbers as JSON numbers, so one table can hold the
    // expected values of differently typed getters.
    if (name == "theme") return kit::toStd(s.theme());
    if (name == "lightTheme") return kit::toStd(s.lightTheme());
    if (name == "darkTheme") return kit::toStd(s.darkTheme());
    if (name == "language") return kit::toStd(s.language());
    if (name == "readOnlyLock") return s.readOnlyLock();
    if (name == "reopenLast") return s.reopenLast();
    if (name == "bodyFont") return kit::toStd(s.bodyFont());
    if (name == "sourceFont") return kit::toStd(s.sourceFont());
    if (name == "sourcePaper") return kit::toStd(s.sourcePaper());
    if (name == "trashStyle") return kit::toStd(s.trashStyle());
    if (name == "sidebarWidth") return s.sidebarWidth();
    if (name == "listWidth") return s.listWidth();
    // An unset hotkey becomes JSON null, which a table row expects as nullptr. Unset window bounds
    // are given the same way.
    if (name == "quickPanelHotkey") return s.quickPanelHotkey().value_or(Json());
    if (name == "recentLibraries") {
        Json list = Json::array();
        for (const QString& root : s.recentLibraries())
            list.push_back(kit::toStd(root));
        return list;
    }
    if (name == "expandedByLibrary") {
        Json map = Json::object();
        for (const auto& [root, folders] : s.expandedByLibrary()) {
            Json list = Json::array();
            for (const QString& folder : folders)
                list.push_back(kit::toStd(folder));
            map[kit::toStd(root)] = list;
        }
        return map;
    }
    if (name == "windowBounds") {
        if (!s.windowBounds())
            return Json();
        const WindowBounds& b = *s.windowBounds();
        // Flattened in the order x, y, width, height, maximized, which the expected arrays in the
        // table must follow.
        return Json::array({b.x, b.y, b.width, b.height, b.maximized});
    }
    // Catches a field name misspelt in the table, which would otherwise pass as null wherever null
    // is expected.
    ADD_FAILURE() << "no field " << name;
    return Json();
}

} // namespace

TEST_F(AppSettingsTest, WithoutAFileEverythingIsDefaultAndNothingIsWritten)
{
    // For zh_CN the default light theme is "xuan" and the dark one "moye", unlike the fixture's
    // en_US.
    setLocale(QStringLiteral("zh_CN"));
    // A null QByteArray stands for no file at all. The others are files that give nothing but
    // defaults: JSON that is not an object, text that is not JSON, and valid JSON behind a byte
    // order mark, whose "moye" is therefore not taken over.
    for (const QByteArray& content : {QByteArray(), QByteArray("[1, 2]"), QByteArray("not json"),
                                      QByteArray("\xEF\xBB\xBF{\"theme\": \"moye\"}")}) {
        SCOPED_TRACE(content.toStdString());
        if (content.isNull())
            QFile::remove(filePath());
        else
            writeFile(content);
        const AppSettings s = load();
        EXPECT_EQ(s.theme(), "system");
        EXPECT_EQ(s.lightTheme(), "xuan");
        EXPECT_EQ(s.darkTheme(), "moye");
        EXPECT_EQ(s.language(), "system");
        EXPECT_FALSE(s.readOnlyLock());
        EXPECT_FALSE(s.quickPanelHotkey());
        EXPECT_FALSE(s.windowBounds());
        EXPECT_EQ(s.bodyFont(), "theme");
        EXPECT_EQ(s.sourceFont(), "jetbrains-mono");
        EXPECT_EQ(s.sourcePaper(), "tray");
        EXPECT_EQ(s.trashStyle(), "dim");
        EXPECT_EQ(s.sidebarWidth(), 208.0);
        EXPECT_EQ(s.listWidth(), 296.0);
        EXPECT_EQ(s.path(), filePath());
        EXPECT_TRUE(s.recentLibraries().isEmpty());
        EXPECT_TRUE(s.reopenLast());
        EXPECT_FALSE(s.lastLibrary());
    }
    // The loop's last round left a file behind; it has to go before the check that loading alone
    // creates none.
    QFile::remove(filePath());
    load();
    EXPECT_FALSE(fileExists());
}

TEST_F(AppSettingsTest, ReadingRules)
{
    struct Case {
        const char* file;
        const char* field;
        Json expected;
    };
    // A value of the wrong type or an unknown id falls back to the default, and old names are
    // translated: theme "dark" becomes "moye". The same word can mean something else per field, as
    // lightTheme "dark" is no light theme and gives "studio". Numbers out of range are clamped
    // instead: sidebarWidth 100 gives 168 and 1000 gives 400. bodyFont "system" counts only beside
    // a numeric fontsV of 2; without it the result is "theme". Lists drop entries that are not
    // strings but keep duplicates.
    const Case cases[] = {
        {R"({"theme": "dark"})", "theme", "moye"},
        {R"({"theme": "light"})", "theme", "xuan"},
        {R"({"theme": "jiushu"})", "theme", "xuan"},
        {R"({"theme": "qingci"})", "theme", "sujian"},
        {R"({"theme": "blue"})", "theme", "system"},
        {R"({"theme": 3})", "theme", "system"},
        {R"({"theme": "hanji-dark"})", "theme", "hanji-dark"},
        {R"({"lightTheme": "light"})", "lightTheme", "xuan"},
        {R"({"lightTheme": "dark"})", "lightTheme", "studio"},
        {R"({"lightTheme": "nordic-dark"})", "lightTheme", "studio"},
        {R"({"darkTheme": "dark"})", "darkTheme", "studio-dark"},
        {R"({"darkTheme": "yehang"})", "darkTheme", "yehang"},
        {R"({"lightTheme": "washi"})", "darkTheme", "studio-dark"},
        {R"({"language": "zh"})", "language", "zh"},
        {R"({"language": "fr"})", "language", "system"},
        {R"({"readOnlyLock": true})", "readOnlyLock", true},
        {R"({"readOnlyLock": "true"})", "readOnlyLock", false},
        {R"({"reopenLast": false})", "reopenLast", false},
        {R"({"reopenLast": 0})", "reopenLast", true},
        {R"({"reopenLast": null})", "reopenLast", true},
        {R"({"bodyFont": "system"})", "bodyFont", "theme"},
        {R"({"bodyFont": "system", "fontsV": 2})", "bodyFont", "system"},
        {R"({"bodyFont": "system", "fontsV": 2.0})", "bodyFont", "system"},
        {R"({"bodyFont": "system", "fontsV": "2"})", "bodyFont", "theme"},
        {R"({"bodyFont": "noto"})", "bodyFont", "noto-sans-sc"},
        {R"({"bodyFont": "Noto Sans"})", "bodyFont", "theme"},
        {R"({"bodyFont": "lora"})", "bodyFont", "lora"},
        {R"({"sourceFont": "Mono"})", "sourceFont", "jetbrains-mono"},
        {R"({"sourceFont": "fira-code"})", "sourceFont", "fira-code"},
        {R"({"sourcePaper": "well"})", "sourcePaper", "well"},
        {R"({"sourcePaper": "plain"})", "sourcePaper", "tray"},
        {R"({"trashStyle": "striped"})", "trashStyle", "striped"},
        {R"({"trashStyle": "bold"})", "trashStyle", "dim"},
        {R"({"sidebarWidth": 100})", "sidebarWidth", 168.0},
        {R"({"sidebarWidth": 1000})", "sidebarWidth", 400.0},
        {R"({"sidebarWidth": 250.5})", "sidebarWidth", 250.5},
        {R"({"sidebarWidth": "wide"})", "sidebarWidth", 208.0},
        {R"({"listWidth": 10})", "listWidth", 220.0},
        {R"({"listWidth": 900})", "listWidth", 560.0},
        {R"({"quickPanelHotkey": {"key": 32, "modifiers": ["alt"]}})", "quickPanelHotkey",
         Json::parse(R"({"key": 32, "modifiers": ["alt"]})")},
        {R"({"quickPanelHotkey": "alt+space"})", "quickPanelHotkey", nullptr},
        {R"({"recentLibraries": ["/a", 3, "/b", "/a"]})", "recentLibraries", Json::array({"/a", "/b", "/a"})},
        {R"({"recentLibraries": "/a"})", "recentLibraries", Json::array()},
        {R"({"expandedFolders": {"/a": ["x", 1, "y"], "/b": "x", "/c": []}})", "expandedByLibrary",
         Json::parse(R"({"/a": ["x", "y"], "/c": []})")},
        {R"({"windowBounds": {"x": 1, "y": 2.5, "width": 800, "height": 600, "maximized": true}})",
         "windowBounds", Json::array({1.0, 2.5, 800.0, 600.0, true})},
        {R"({"windowBounds": {"x": 1, "y": 2, "width": 800, "height": 600, "maximized": "yes"}})",
         "windowBounds", Json::array({1.0, 2.0, 800.0, 600.0, false})},
        {R"({"windowBounds": {"x": 1, "y": 2, "width": 800}})", "windowBounds", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(field(loadFrom(c.file), c.field), c.expected);
    }
}

TEST_F(AppSettingsTest, DefaultDarkThemeFollowsTheLocaleNotTheStoredLightTheme)
{
    setLocale(QStringLiteral("zh_CN"));
    // "nordic" is a light theme, so it is refused as the dark one and the default steps in. That
    // is "moye", the partner of zh_CN's "xuan", and not the partner of the stored "washi".
    const AppSettings s = loadFrom(R"({"lightTheme": "washi", "darkTheme": "nordic"})");
    EXPECT_EQ(s.lightTheme(), "washi");
    EXPECT_EQ(s.darkTheme(), "moye");
}

TEST_F(AppSettingsTest, DefaultLightThemeByLocale)
{
    // Script and region can outweigh the language: zh-Hant_CN gives "gaozhi" although zh_CN gives
    // "xuan", and en_SE gives "nordic" although en_US gives "studio". Both "-" and "_" separate
    // the parts, and an encoding such as ".UTF-8" changes nothing, but "@se" at the end turns
    // en_US into "nordic". "C" and an empty name give "studio".
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW", "gaozhi"},   {"zh-Hant_CN", "gaozhi"}, {"zh_HK", "gaozhi"},  {"zh_CN", "xuan"},
        {"zh-Hans_CN", "xuan"}, {"en_SE", "nordic"},     {"en_US", "studio"},  {"nb_NO", "nordic"},
        {"sv", "nordic"},      {"de_AT", "bauhaus"},     {"pt_BR", "studio"},  {"ja_JP", "washi"},
        {"ko_KR", "hanji"},    {"fr_CA", "typo"},        {"es_MX", "azulejo"}, {"zh_CN.UTF-8", "xuan"},
        {"en_US.UTF-8@se", "nordic"}, {"C", "studio"},   {"", "studio"},
    };
    for (const auto& [locale, theme] : cases)
        EXPECT_EQ(AppSettings::defaultLightTheme(QString::fromUtf8(locale)), theme) << locale;
}

TEST_F(AppSettingsTest, ThemePairs)
{
    // Asserted, not merely expected, because the loop below indexes both lists up to 12.
    ASSERT_EQ(AppSettings::lightThemeIds().size(), 13);
    ASSERT_EQ(AppSettings::darkThemeIds().size(), 13);
    for (int i = 0; i < 13; ++i) {
        const QString& light = AppSettings::lightThemeIds().at(i);
        const QString& dark = AppSettings::darkThemeIds().at(i);
        EXPECT_EQ(AppSettings::pairOf(light), dark);
        EXPECT_EQ(AppSettings::pairOf(dark), light);
    }
    // The loop compares the pairs only with the two lists; these named pairs also notice when one
    // list's order slips against the other. An id in neither list comes back unchanged.
    EXPECT_EQ(AppSettings::pairOf("sujian"), "yehang");
    EXPECT_EQ(AppSettings::pairOf("xuan"), "moye");
    EXPECT_EQ(AppSettings::pairOf("system"), "system");
    EXPECT_EQ(AppSettings::pairOf("blue"), "blue");
}

TEST_F(AppSettingsTest, FontIds)
{
    // An id has 1 to 48 characters from lowercase ASCII letters, digits and hyphens: 48 times "a"
    // passes and 49 times fails, as do a capital, a space, an underscore and "é".
    const std::pair<QString, bool> cases[] = {
        {"jetbrains-mono", true}, {QString(48, 'a'), true}, {QString(49, 'a'), false}, {"", false},
        {"Lora", false},          {"noto sans", false},     {"font_1", false},        {"é", false},
        {"0-9", true},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(AppSettings::isFontId(value), expected) << value.toStdString();
}

TEST_F(AppSettingsTest, SettersIgnoreInvalidValuesAndWriteOnlyOnChange)
{
    using Setter = std::function<bool(AppSettings&, const QString&)>;
    // One setter with its default under en_US, a value it must refuse and one it must accept.
    // Setters are stricter than loading: setTheme refuses "dark", which is translated when it
    // stands in a file.
    struct Case {
        Setter set;
        QString same;
        QString invalid;
        QString valid;
    };
    const Case cases[] = {
        {&AppSettings::setTheme, "system", "dark", "moye"},
        {&AppSettings::setLightTheme, "studio", "moye", "washi"},
        {&AppSettings::setDarkTheme, "studio-dark", "xuan", "yehang"},
        {&AppSettings::setLanguage, "system", "fr", "zh"},
        {&AppSettings::setBodyFont, "theme", "Noto Sans", "system"},
        {&AppSettings::setSourceFont, "jetbrains-mono", "Mono", "fira-code"},
        {&AppSettings::setSourcePaper, "tray", "plain", "ruled"},
        {&AppSettings::setTrashStyle, "dim", "bold", "dashed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valid.toStdString());
        // Each case starts without a file, so the default is the current value and the file's
        // existence tells whether this case's setter wrote.
        QFile::remove(filePath());
        AppSettings s = load();
        EXPECT_FALSE(c.set(s, c.same));
        EXPECT_FALSE(c.set(s, c.invalid));
        EXPECT_FALSE(fileExists());
        EXPECT_TRUE(c.set(s, c.valid));
        EXPECT_TRUE(fileExists());
        // The same value a second time is no change, so the result is false although the value is
        // valid.
        EXPECT_FALSE(c.set(s, c.valid));
    }
    AppSettings s = load();
    EXPECT_TRUE(s.setReadOnlyLock(true));
    EXPECT_FALSE(s.setReadOnlyLock(true));
    EXPECT_TRUE(load().readOnlyLock());
}

TEST_F(AppSettingsTest, PaneWidthsAreClampedAndWrittenOnlyOnChange)
{
    AppSettings s = load();
    // 500 is clamped to the sidebar's maximum of 400, and nullopt leaves the list's width as it
    // was.
    EXPECT_TRUE(s.setPaneWidths(500, std::nullopt));
    EXPECT_EQ(s.sidebarWidth(), 400.0);
    EXPECT_EQ(s.listWidth(), 296.0);
    QFile::remove(filePath());
    // Compared after clamping, 400 equals the stored width. In the next call NaN is ignored and
    // 296 is already the list's width, so neither call writes.
    EXPECT_FALSE(s.setPaneWidths(400, std::nullopt));
    EXPECT_FALSE(s.setPaneWidths(std::nan(""), 296));
    EXPECT_FALSE(fileExists());
    EXPECT_TRUE(s.setPaneWidths(std::nullopt, 100));
    EXPECT_EQ(s.sidebarWidth(), 400.0);
    EXPECT_EQ(s.listWidth(), 220.0);
}

TEST_F(AppSettingsTest, RecentLibraries)
{
    AppSettings s = load();
    // Newest first and at most ten: after eleven calls "/lib11" leads, "/lib1" has dropped out and
    // "/lib2" is last.
    for (int i = 1; i <= 11; ++i)
        s.rememberLibrary(QStringLiteral("/lib%1").arg(i));
    EXPECT_EQ(s.recentLibraries().size(), 10);
    EXPECT_EQ(s.recentLibraries().first(), "/lib11");
    EXPECT_EQ(s.recentLibraries().last(), "/lib2");

    // A library already in the list moves to the front instead of being added again, so the size
    // stays at ten.
    s.rememberLibrary("/lib5");
    EXPECT_EQ(s.recentLibraries().size(), 10);
    EXPECT_EQ(s.recentLibraries().count("/lib5"), 1);
    EXPECT_EQ(s.lastLibrary(), "/lib5");

    // Closing a library keeps the list but leaves no last library, also after a reload.
    // Remembering one turns reopening on again.
    s.closedByUser();
    EXPECT_FALSE(s.lastLibrary());
    EXPECT_FALSE(load().lastLibrary());
    EXPECT_EQ(load().recentLibraries(), s.recentLibraries());
    s.rememberLibrary("/lib7");
    EXPECT_EQ(s.lastLibrary(), "/lib7");
    EXPECT_TRUE(load().reopenLast());

    QFile::remove(filePath());
    EXPECT_FALSE(s.forgetLibrary("/elsewhere"));
    EXPECT_FALSE(fileExists());
    // "/lib5" was at the front before "/lib7" was remembered, so it becomes the last library once
    // "/lib7" is forgotten.
    EXPECT_TRUE(s.forgetLibrary("/lib7"));
    EXPECT_EQ(load().lastLibrary(), "/lib5");
}

TEST_F(AppSettingsTest, ExpandedFolders)
{
    AppSettings s = load();
    s.rememberLibrary("/a");
    // Folders are kept sorted with capitals before lowercase letters, so the same folders given in
    // another order below count as no change and write nothing.
    EXPECT_TRUE(s.setExpandedFolders("/a", {"notes/b", "Notes", "notes"}));
    EXPECT_EQ(s.expandedFolders("/a"), QStringList({"Notes", "notes", "notes/b"}));
    QFile::remove(filePath());
    EXPECT_FALSE(s.setExpandedFolders("/a", {"notes", "notes/b", "Notes"}));
    EXPECT_FALSE(s.setExpandedFolders("/gone", {}));
    EXPECT_FALSE(fileExists());
    EXPECT_TRUE(s.expandedFolders("/unknown").isEmpty());

    // "/gone" was not remembered as a library. The setter accepts its folders in memory, but
    // saving leaves out libraries that are not in the recent list, so a reload finds none.
    EXPECT_TRUE(s.setExpandedFolders("/gone", {"x"}));
    EXPECT_EQ(load().expandedFolders("/gone"), QStringList());
    EXPECT_EQ(load().expandedFolders("/a"), QStringList({"Notes", "notes", "notes/b"}));
}

TEST_F(AppSettingsTest, HotkeyIsAlwaysWrittenAndNoneRemovesTheKey)
{
    AppSettings s = load();
    const Json hotkey = Json::parse(R"({"identifier": "x", "key": 49, "modifiers": ["meta"], "scope": "system"})");
    EXPECT_TRUE(s.setQuickPanelHotkey(hotkey));
    // Unlike the other setters, this one writes and returns true for an equal value too: the load
    // below finds the hotkey in a file that was just deleted.
    QFile::remove(filePath());
    EXPECT_TRUE(s.setQuickPanelHotkey(hotkey));
    EXPECT_EQ(load().quickPanelHotkey(), hotkey);
    EXPECT_FALSE(s.setQuickPanelHotkey(Json("alt+space")));
    EXPECT_TRUE(s.setQuickPanelHotkey(std::nullopt));
    EXPECT_FALSE(readFile().contains("quickPanelHotkey"));
}

TEST_F(AppSettingsTest, SavedFileIsByteExact)
{
    // The input mixes up the key order and holds an unknown key, old names, whole numbers and
    // folders of a library that is not in the recent list, so that the saved text shows what
    // happens to each.
    AppSettings s = loadFrom(R"({
      "unknown": 1, "windowBounds": {"maximized": false, "height": 600, "width": 800, "y": 20, "x": 10},
      "quickPanelHotkey": {"key": 32, "modifiers": ["alt"]}, "theme": "dark", "bodyFont": "noto",
      "recentLibraries": ["/a", "/b"], "expandedFolders": {"/gone": ["z"], "/b": ["y"], "/a": ["x"]}})");
    // Loading does not write, so a real change is needed to have the whole file saved.
    ASSERT_TRUE(s.setLanguage("zh"));
    // Keys come in a fixed order and the unknown one is gone; "dark" and "noto" are saved under
    // their current ids, and widths and bounds with a decimal point. "/b" stays before "/a" as in
    // the input, while "/gone" is dropped. fontsV is written so that a bodyFont of "system"
    // survives the next load. The text ends without a line feed.
    EXPECT_EQ(readFile(), QByteArray(R"({
  "recentLibraries": [
    "/a",
    "/b"
  ],
  "reopenLast": true,
  "theme": "moye",
  "lightTheme": "studio",
  "darkTheme": "studio-dark",
  "language": "zh",
  "readOnlyLock": false,
  "quickPanelHotkey": {
    "key": 32,
    "modifiers": [
      "alt"
    ]
  },
  "bodyFont": "noto-sans-sc",
  "fontsV": 2,
  "sourceFont": "jetbrains-mono",
  "sourcePaper": "tray",
  "trashStyle": "dim",
  "sidebarWidth": 208.0,
  "listWidth": 296.0,
  "expandedFolders": {
    "/b": [
      "y"
    ],
    "/a": [
      "x"
    ]
  },
  "windowBounds": {
    "x": 10.0,
    "y": 20.0,
    "width": 800.0,
    "height": 600.0,
    "maximized": false
  }
})"));
}

TEST_F(AppSettingsTest, AFailedWriteKeepsTheNewValueAndReportsTheFailure)
{
    // A directory in the file's place makes each write fail, whatever the user's rights, while
    // loading still succeeds.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("settings.json")));
    AppSettings s = load();
    EXPECT_THROW(s.setTheme("moye"), kit::FileSystemException);
    EXPECT_EQ(s.theme(), "moye");
    EXPECT_THROW(s.rememberLibrary("/a"), kit::FileSystemException);
    EXPECT_EQ(s.lastLibrary(), "/a");
    // No temporary file may be left after a failed write. Hidden files are listed too, and the
    // directory settings.json is not, since only files are asked for.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(AppSettingsTest, APathThatIsNotValidTextIsRejectedUnchanged)
{
    AppSettings s = load();
    // A lone high surrogate is half of a UTF-16 pair and has no valid UTF-8 form, so such a path
    // could not be stored in JSON and read back the same.
    const QString broken = QStringLiteral("/home/") + QChar(0xD800) + QStringLiteral("lib");
    EXPECT_THROW(s.rememberLibrary(broken), SettingsException);
    EXPECT_THROW(s.setExpandedFolders(broken, {"x"}), SettingsException);
    // With a valid library in place, the next call can fail only because of its folder.
    s.rememberLibrary("/ok");
    EXPECT_THROW(s.setExpandedFolders("/ok", {broken}), SettingsException);
    // The refusal comes before anything is changed, in contrast to a failed write, which keeps the
    // new value in memory.
    EXPECT_EQ(s.recentLibraries(), QStringList({"/ok"}));
    EXPECT_TRUE(s.expandedByLibrary().empty());
}
