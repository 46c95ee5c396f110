/*
 * Checks the short texts that show the current appearance settings: the label of a body font, the
 * tooltips of the theme, language and body font buttons, and the entries of the language menu.
 * Each function gets its language as an L object, so both languages are tested side by side
 * without changing any global state. Font names come from a manifest that must be loaded first;
 * until then, and for unknown fonts, the id itself is the label.
 */
#include "ui/pickers/appearance_labels.h"

#include "kit/async/wait_for.h"
#include "l10n/l.h"
#include "platform/app_settings.h"
#include "platform/font_library.h"
#include "support/fontconfig_family.h"
#include "support/test_files.h"
#include "ui/widgets/popup_menu.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velumo {
namespace {

const L& en()
{
    return L::forLanguage(QStringLiteral("en"));
}
const L& zh()
{
    return L::forLanguage(QStringLiteral("zh"));
}

TEST(AppearanceLabelsTest, BodyFontLabelNamesTheSettingOrFallsBackToTheId)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One file object serves as both the font file and its preview. Only the manifest is written
    // to disk, since a label needs nothing else.
    const QByteArray file = R"({"path": "kai/1/a.ttf", "size": 1, "sha256": ")" + QByteArray(64, 'a') + R"("})";
    test::writeFile(dir.path() + QStringLiteral("/manifest.json"),
                    R"({"fonts": [{"id": "kai", "version": "1", "names": {"en": "Kai", "zh": "楷体"}, "languages": ["zh-Hans"],
                        "files": [)" + file + R"(], "preview": )" + file + "}]}");
    // The .invalid domain is reserved and never resolves, so the names can only come from the
    // manifest on disk.
    FontLibrary fonts(dir.path(), QStringLiteral("https://fonts.invalid"));
    EXPECT_EQ(bodyFontLabel(QStringLiteral("kai"), fonts, en()), QStringLiteral("kai")); // manifest not loaded yet
    // Loading is asynchronous, so the test waits here; "Kai" and its Chinese name are known only
    // afterwards.
    kit::waitFor(fonts.loadCached());

    // "system" names the family the system really draws in.
    const QString sansSerif = test::fontconfigFamily(QStringLiteral("sans-serif"));
    ASSERT_FALSE(sansSerif.isEmpty()) << "fontconfig is missing";
    // "kai" follows the interface language, the system family is the same in both, and an id that
    // the manifest does not list is returned unchanged.
    const struct {
        const char* setting;
        QString english;
        QString chinese;
    } cases[] = {
        {"theme", QStringLiteral("Match theme"), QStringLiteral("跟随主题")},
        {"system", sansSerif, sansSerif},
        {"kai", QStringLiteral("Kai"), QStringLiteral("楷体")},
        {"withdrawn-font", QStringLiteral("withdrawn-font"), QStringLiteral("withdrawn-font")},
    };
    for (const auto& c : cases) {
        const QString setting = QString::fromLatin1(c.setting);
        EXPECT_EQ(bodyFontLabel(setting, fonts, en()), c.english);
        EXPECT_EQ(bodyFontLabel(setting, fonts, zh()), c.chinese);
    }
}

TEST(AppearanceLabelsTest, TooltipsUseTheFullWidthColon)
{
    EXPECT_EQ(themeButtonTip(QStringLiteral("leather"), en()), QStringLiteral("Theme: Leather Journal"));
    EXPECT_EQ(themeButtonTip(QStringLiteral("leather"), zh()), QStringLiteral("主题：皮革笔记本"));
    // An id without a theme name falls back to the id, just as the font label does.
    EXPECT_EQ(themeButtonTip(QStringLiteral("system"), en()), QStringLiteral("Theme: system"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The directory is empty, so these are the defaults: the language follows the system and the
    // body font follows the theme.
    AppSettings settings = AppSettings::load(dir.path());
    EXPECT_EQ(languageButtonTip(settings, en()), QStringLiteral("Interface language：System"));
    settings.setLanguage(QStringLiteral("zh"));
    EXPECT_EQ(languageButtonTip(settings, zh()), QStringLiteral("界面语言：简体中文"));
    const FontLibrary fonts(dir.path() + QStringLiteral("/fonts"), QStringLiteral("https://fonts.invalid"));
    EXPECT_EQ(bodyFontButtonTip(settings, fonts, en()), QStringLiteral("Body font：Match theme"));
}

TEST(AppearanceLabelsTest, LanguageMenuMarksTheCurrentSettingAndKeepsLabelsAligned)
{
    // The marked row starts with the check mark and two spaces, the others with five spaces, which
    // keeps the names in line. The two languages carry their own names, even in the Chinese menu.
    const struct {
        const char* setting;
        QStringList labels;
    } cases[] = {
        {"system", {"✓  跟随系统", "     简体中文", "     English"}},
        {"zh", {"     跟随系统", "✓  简体中文", "     English"}},
        {"en", {"     跟随系统", "     简体中文", "✓  English"}},
    };
    for (const auto& c : cases) {
        const QList<MenuEntry> entries = languageMenu(QString::fromLatin1(c.setting), zh());
        QStringList values;
        QStringList labels;
        for (const MenuEntry& entry : entries) {
            values << entry.value;
            labels << entry.label;
        }
        // The order of the values is fixed; the current setting moves only the mark.
        EXPECT_EQ(values, (QStringList{"system", "zh", "en"}));
        EXPECT_EQ(labels, c.labels) << c.setting;
    }
}

} // namespace
} // namespace velumo
