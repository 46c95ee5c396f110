#pragma once
// The desktop portal's colour-scheme setting, read over D-Bus. Kept apart from the rest of the library
// (its own object library) so that only this file is compiled with QtDBus.

#include <functional>

class QObject;

namespace velumo::portal {

// Reads org.freedesktop.appearance "color-scheme" asynchronously and calls `onDark` with whether it prefers
// dark, once when the portal answers and again on every change. The watch ends with `owner`. Without a
// session bus nothing is ever called.
void watchColorScheme(QObject* owner, std::function<void(bool dark)> onDark);

} // namespace velumo::portal
