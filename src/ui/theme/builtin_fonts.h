#pragma once
// The fonts the themes build in. Each built-in family is known to the font engine as "velumo-" and the
// font's name ("velumo-Inter"); it is served by the system's installed font of that name (Debian's font
// packages) or, for the families Debian does not package, by the faces compiled into the application
// (":/theme-fonts/<name>/", fetched by scripts/fetch-theme-fonts). A family found in neither stays
// unregistered, so text falls through to the theme's fallback families. UI thread only; call once at
// start-up, before the first theme is applied.

#include <QStringList>

namespace velumo {

// The ten built-in families, "velumo-Inter" … "velumo-Libre Baskerville".
const QStringList& builtInFamilies();

// Maps every built-in family whose font is installed or carried onto it; returns the built-in families it
// mapped. Calling it again maps nothing twice.
QStringList registerBuiltInFonts();

} // namespace velumo
