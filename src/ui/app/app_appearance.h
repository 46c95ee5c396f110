#pragma once
// How the main window looks and speaks for the current settings: which palette it shows, whether that is
// the dark mode, and which language its texts take. Pure.

#include <QString>

namespace velumo {

class AppSettings;

struct AppAppearance {
    // The palette shown: the fixed theme, or while the theme follows the system the light or dark choice.
    QString paletteId;
    bool dark = false;
    // "en" or "zh".
    QString language;

    bool operator==(const AppAppearance&) const = default;
};

// `systemDark`: the desktop prefers a dark appearance. Language "system" resolves through the platform
// locale (AppSettings::systemLocale): Chinese for any Chinese locale, else English.
AppAppearance resolveAppearance(const AppSettings& settings, bool systemDark);

} // namespace velumo
