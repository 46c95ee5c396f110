#include "platform/font_server_config.h"

// The build passes the configured values to this file only, so changing them rebuilds nothing else.
#ifndef VELUMO_FONT_SERVER_DEFAULT
#error "VELUMO_FONT_SERVER_DEFAULT is set by the build"
#endif
#ifndef VELUMO_FONT_CLIENT_TOKEN_DEFAULT
#error "VELUMO_FONT_CLIENT_TOKEN_DEFAULT is set by the build"
#endif

namespace velumo {

namespace {

QString setting(const char* variable, const char* built)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString::fromUtf8(built) : value;
}

} // namespace

QString fontServerOrigin()
{
    QString origin = setting("VELUMO_FONT_SERVER", VELUMO_FONT_SERVER_DEFAULT);
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString fontClientToken()
{
    return setting("VELUMO_FONT_CLIENT_TOKEN", VELUMO_FONT_CLIENT_TOKEN_DEFAULT);
}

} // namespace velumo
