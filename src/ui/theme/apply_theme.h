#pragma once
// Putting an application theme on Qt: a window (or the whole application) takes the theme's QPalette, font
// and style sheet and carries the Theme itself, which Theme::of, Palette::of, Deco::of, BodyFont::of and
// Fonts::mono find from any widget inside. UI thread only.

#include "ui/theme/app_theme.h"

class QWidget;

namespace velumo {

// Themes one window and everything inside it; its palette zones are refreshed to derive from the new
// palette. A window themed this way wins over the application theme.
void applyTheme(QWidget* window, const Theme& theme);

// Themes the application: the default for every window, popup and dialog without a theme of its own.
void applyApplicationTheme(const Theme& theme);

} // namespace velumo
