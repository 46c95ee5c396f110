#pragma once
// Where the font server is and how this application identifies itself to it. Both are build settings
// (CMake cache variables VELUMO_FONT_SERVER and VELUMO_FONT_CLIENT_TOKEN); environment variables of the
// same names override them at run time, which is how tests point the application at a loopback server.

#include <QString>

namespace velumo {

// The font server's origin, without a final "/" (for example "https://fonts.example.com").
QString fontServerOrigin();

// The client token: 24 lower-case hex digits. It is a credential of the deployment: it goes only into the
// X-Font-Client header and is never written to a log.
QString fontClientToken();

} // namespace velumo
