#pragma once
// This build's version ("0.1.0"), a constant of the build (the project version in CMakeLists.txt).

#include <QString>

namespace velumo {

QString appVersion();

} // namespace velumo
