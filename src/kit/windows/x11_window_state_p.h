#pragma once
// Window states that Qt has no API for, set through the X server directly (EWMH). Nothing happens on other
// platforms (Wayland, offscreen).

class QWidget;

namespace velumo::kit::x11 {

// Puts the window on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF and _NET_WM_STATE_STICKY).
void setSticky(QWidget* window);

} // namespace velumo::kit::x11
