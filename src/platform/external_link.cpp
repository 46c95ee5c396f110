/*
 * Checks the scheme first, so that a file: address, for example, never reaches the desktop's
 * handler.
 */
#include "platform/external_link.h"

#include <QDesktopServices>

namespace velumo {

void openExternal(const QUrl& uri)
{
    const QString scheme = uri.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(uri);
}

} // namespace velumo
