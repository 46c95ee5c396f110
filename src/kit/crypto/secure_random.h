#pragma once
// Bytes from the operating system's cryptographically secure generator (used for identifiers).

#include <QByteArray>

namespace velumo::kit {

QByteArray secureRandomBytes(int count);

} // namespace velumo::kit
