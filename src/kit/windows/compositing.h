#pragma once
// Translucent windows only where a compositing manager draws them. Without one the X server shows a
// translucent window's transparent pixels as black, so rounded corners and shadows become black corners
// and frames; such windows stay opaque and draw a plain box instead. UI thread only.

class QWidget;

namespace velumo::kit {

// Whether translucent windows show what lies behind them: on X11 while a compositing manager runs (asked
// of the X server on every call, since one may start or stop at any time); on other platforms (Wayland,
// offscreen) always.
bool compositingActive();

// Makes `window`, a top-level widget not shown yet, translucent when compositingActive(); answers whether
// it did. Its painters then ask isTranslucentWindow().
bool makeTranslucentIfComposited(QWidget* window);

// Whether the window that `widget` lies in was made translucent.
bool isTranslucentWindow(const QWidget* widget);

} // namespace velumo::kit
