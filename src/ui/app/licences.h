#pragma once
// The licences of the fonts built into the application, as the About dialog lists them: the code font
// first, then the ten theme fonts, each with the text of its licence file among the application's assets
// ("fonts/JetBrainsMono-OFL.txt", "fonts/theme/<stem>-OFL.txt"), line breaks kept.

#include <QList>
#include <QString>
#include <functional>

namespace velumo {

struct LicenceEntry {
    QString package;   // the font's display name
    QString text;      // the licence text; empty when its file is missing
};

// The asset file of each built-in font, in the order of the licence list: (display name, path relative to
// the assets folder).
const QList<std::pair<QString, QString>>& fontLicenceFiles();

// Reads the entries one after the other, handing each to `onEntry`, and stops as soon as it answers false.
void collectFontLicences(const QString& assetsDir, const std::function<bool(const LicenceEntry&)>& onEntry);

// The folder of the application's assets: "share/velumo/assets" beside the installed program, else the
// source tree's "assets" folder (a program run from its build folder).
QString assetsDir();

} // namespace velumo
