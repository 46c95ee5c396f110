/*
 * Maps raw setting values to the words shown for them. The two label functions translate a single
 * value, and the tooltip functions wrap such a label in a localized sentence. languageMenu reuses
 * languageLabel, so the menu and the tooltip name a language alike.
 */
#include "ui/pickers/appearance_labels.h"

#include "l10n/l.h"
#include "platform/app_settings.h"
#include "platform/font_library.h"
#include "ui/theme/body_font.h"
#include "ui/theme/theme_name.h"
#include "ui/widgets/popup_menu.h"

namespace velumo {

QString bodyFontLabel(const QString& setting, const FontLibrary& fonts, const L& l)
{
    // The two reserved words are tested before the library is asked, so they name no catalogue
    // font.
    if (setting == QLatin1String("theme"))
        return l.matchTheme();
    if (setting == QLatin1String("system"))
        return BodyFont::platformFamily();
    if (const auto info = fonts.byId(setting))
        return info->name(l.isChinese() ? QStringLiteral("zh") : QStringLiteral("en"));
    return setting;
}

QString languageLabel(const QString& setting, const L& l)
{
    if (setting == QLatin1String("zh"))
        return l.languageChinese();
    if (setting == QLatin1String("en"))
        return l.languageEnglish();
    return l.followSystem();
}

QString themeButtonTip(const QString& paletteId, const L& l)
{
    return l.themeButtonTip(themeName(l, paletteId));
}

QString bodyFontButtonTip(const AppSettings& settings, const FontLibrary& fonts, const L& l)
{
    return l.bodyFontButtonTip(bodyFontLabel(settings.bodyFont(), fonts, l));
}

QString languageButtonTip(const AppSettings& settings, const L& l)
{
    return l.languageButtonTip(languageLabel(settings.language(), l));
}

QList<MenuEntry> languageMenu(const QString& setting, const L& l)
{
    QList<MenuEntry> entries;
    for (const QString& value : {QStringLiteral("system"), QStringLiteral("zh"), QStringLiteral("en")}) {
        // For the setting "zh" only the second entry gets the tick. The bare value travels beside
        // the marked label, so the mark never ends up in the setting.
        const QString mark = value == setting ? QStringLiteral("✓  ") : QStringLiteral("     ");
        entries << menuItem(value, mark + languageLabel(value, l));
    }
    return entries;
}

} // namespace velumo
