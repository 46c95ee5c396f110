/*
 * Turns the theme and language settings, together with the desktop's dark preference, into one
 * comparable value.
 */
#include "ui/app/app_appearance.h"

#include "l10n/l.h"
#include "platform/app_settings.h"
#include "ui/theme/palette.h"

namespace velumo {

AppAppearance resolveAppearance(const AppSettings& settings, bool systemDark)
{
    AppAppearance appearance;
    if (settings.theme() == QLatin1String("system")) {
        appearance.paletteId = systemDark ? settings.darkTheme() : settings.lightTheme();
        appearance.dark = systemDark;
    } else {
        appearance.paletteId = settings.theme();
        // A fixed theme ignores systemDark: the palette itself says whether it is dark.
        appearance.dark = Palette::byId(settings.theme())->isDark;
    }
    appearance.language = L::forLanguage(settings.language(), AppSettings::systemLocale()).localeName();
    return appearance;
}

} // namespace velumo
