#pragma once
// Window states that Qt has no API for, set or read through the X server directly (EWMH). Nothing happens
// on other platforms (Wayland, offscreen).

class QWidget;

namespace velumo::kit::x11 {

// Puts the window on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF and _NET_WM_STATE_STICKY).
void setSticky(QWidget* window);

// Whether a compositing manager runs on the default screen: the selection _NET_WM_CM_S<screen> has an
// owner. Asked of the X server on every call. False when the display cannot be reached; call it on the
// xcb platform only.
bool compositingManagerRunning();

} // namespace velumo::kit::x11
