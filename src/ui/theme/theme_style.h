#pragma once
// Qt's form of an application theme: the QPalette, the interface font and a style sheet for menus, buttons
// and dialogs. Pure functions of the Theme; QtGui only.

#include "ui/theme/app_theme.h"

#include <QFont>
#include <QPalette>
#include <QString>

namespace velumo {

// Colour roles: window and base from surface and paper, text from text, selection from the accent at
// 0.22, placeholders and disabled text muted, links in the accent.
QPalette themePalette(const Theme& theme);

// The base font with the theme's interface family (kept when the theme has none) and its fallbacks.
QFont themeFont(const Theme& theme, QFont base);

// Style sheet rules for popup menus, push buttons, tool buttons, dialogs and tooltips. Without a compositor
// (`composited` false) menus of themes that draw them without a border are square with a one-pixel border
// in the line colour.
QString themeStyleSheet(const Theme& theme, bool composited = true);

// A colour in style-sheet form, "rgba(r, g, b, a)".
QString cssColor(const QColor& color);

// A dialog's text button ("Cancel", "Back"): the palette's accent (accentOn the dialog's raised colour) on
// no background, its hover tint under the pointer.
QString textButtonStyle(const Palette& palette);

// The window's menu bar sits in the window's top band, so it takes the title bar's palette: a theme whose
// title bar is dark over a light page (bauhaus) gets light menu titles on the dark band.
struct MenuBarColors {
    QColor background;
    QColor text;
    QColor line;
    QColor hover;
    QColor pressed;
    QColor pressedText;   // the title of an open menu, on `pressed`: the selection ink where the theme has one
};
MenuBarColors menuBarColors(const Palette& palette);
QString menuBarStyleSheet(const Palette& palette);

} // namespace velumo
