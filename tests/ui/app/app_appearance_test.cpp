/*
 * Checks, case by case, how stored settings and the desktop's state resolve to a palette, a dark
 * flag and a language. Each case loads fresh settings, fills them in and compares the whole result
 * at once.
 */
#include "ui/app/app_appearance.h"

#include "platform/app_settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;

TEST(AppAppearance, ThemeModeAndLanguage)
{
    struct Case {
        const char* theme;
        const char* language;
        bool systemDark;
        const char* systemLocale;
        AppAppearance expected;
    };
    // With the theme on "system", the desktop's dark flag chooses between the two themes set
    // below: false gives xuan, true gives moye. An unsupported locale such as de_DE falls back to
    // "en".
    const Case cases[] = {
        {"system", "system", false, "en_US.UTF-8", {"xuan", false, "en"}},
        {"system", "system", true, "zh_TW.UTF-8", {"moye", true, "zh"}},
        {"moye", "en", false, "zh_CN", {"moye", true, "en"}},          // a dark theme is dark whatever the desktop
        {"studio", "zh", true, "de_DE", {"studio", false, "zh"}},      // and a light one light
        {"system", "system", false, "de_DE", {"xuan", false, "en"}},
    };
    // The locale hook is static and its replacement refers to the loop's current case, so the
    // saved one must be put back after the loop.
    const auto savedLocale = AppSettings::systemLocale;
    for (const Case& c : cases) {
        // A new folder for each case keeps settings stored by one from being loaded by the next.
        QTemporaryDir dir;
        AppSettings::systemLocale = [&] { return QString::fromLatin1(c.systemLocale); };
        AppSettings settings = AppSettings::load(dir.path());
        settings.setLightTheme(QStringLiteral("xuan"));
        settings.setDarkTheme(QStringLiteral("moye"));
        settings.setTheme(QString::fromLatin1(c.theme));
        settings.setLanguage(QString::fromLatin1(c.language));
        const AppAppearance got = resolveAppearance(settings, c.systemDark);
        EXPECT_EQ(got, c.expected) << c.theme << " " << c.language << " " << c.systemLocale << " → "
                                   << got.paletteId.toStdString() << " " << got.dark << " " << got.language.toStdString();
    }
    AppSettings::systemLocale = savedLocale;
}
