#pragma once
// The theme's scroll bars: thin rounded handles in the palette's muted colour on a clear track, without
// arrow buttons, instead of the desktop style's. UI thread only.

class QAbstractScrollArea;

namespace velumo {

// Gives the area's scroll bars the theme's look now and again whenever its palette changes (a new theme,
// or the area moved under another palette zone). Calling it again for the same area only re-applies it.
void themeScrollBars(QAbstractScrollArea* area);

} // namespace velumo
