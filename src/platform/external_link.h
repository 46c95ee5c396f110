#pragma once
// Handing an address to the desktop: the system's URL handler opens web and mail addresses, without a shell
// and without waiting for it.

#include <QUrl>

namespace velumo {

// Opens an http, https or mailto address with the desktop's URL handler; other addresses are ignored.
void openExternal(const QUrl& uri);

} // namespace velumo
