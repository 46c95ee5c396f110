#pragma once
// The texts of the appearance buttons (theme, body font, interface language) and the entries of the
// language menu, as pure functions of the settings, so the buttons and tests read the same answers.
// UI thread only (the font library is read).

#include <QList>
#include <QString>

namespace velumo {

class AppSettings;
class FontLibrary;
class L;
struct MenuEntry;

// The body font setting as the button names it: "Match theme" for "theme", the family the platform's font
// is drawn in for "system" (BodyFont::platformFamily), else the font's display name from the manifest
// (Chinese when `l` is Chinese), or the id when the manifest lacks the font or is not loaded.
QString bodyFontLabel(const QString& setting, const FontLibrary& fonts, const L& l);
// "简体中文" for "zh", "English" for "en", "System" for anything else.
QString languageLabel(const QString& setting, const L& l);

// The tooltips: "Theme: " and the theme's name, "Body font：" and the body font label, "Interface
// language：" and the language label.
QString themeButtonTip(const QString& paletteId, const L& l);
QString bodyFontButtonTip(const AppSettings& settings, const FontLibrary& fonts, const L& l);
QString languageButtonTip(const AppSettings& settings, const L& l);

// The language menu: "system", "zh", "en", the current setting's label prefixed with "✓  " and the others
// with five spaces, so the labels line up.
QList<MenuEntry> languageMenu(const QString& setting, const L& l);

} // namespace velumo
