/*
 * Wraps the build's VELUMO_VERSION macro, which must be a string literal.
 */
#include "platform/app_version.h"

namespace velumo {

QString appVersion()
{
    return QStringLiteral(VELUMO_VERSION);
}

} // namespace velumo
