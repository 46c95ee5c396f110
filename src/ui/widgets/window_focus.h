#pragma once
// The focus of a window across widgets made anew: a window keeps its focus widget while a dialog, a menu
// or another window is active, and gives it the focus again when it is active once more. A widget rebuilt
// meanwhile loses that place; these two functions hand it on to the widget that replaces it. UI thread only.

class QWidget;

namespace velumo {

// Whether `widget` or a child of it has its window's focus, now or to get it back when the window is active
// again.
bool holdsWindowFocus(const QWidget* widget);

// Gives `widget` its window's focus: at once when the window is active and nothing else in it has taken
// the focus meanwhile, else for when the window is active again (a dialog still open keeps the focus until
// it closes). Nothing while a menu is open.
void takeWindowFocus(QWidget* widget);

} // namespace velumo
