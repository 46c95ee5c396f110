#pragma once
// Reading a whole regular file without following a symbolic link in its last segment.

#include <QByteArray>
#include <QString>

namespace velumo::kit {

// The bytes of the regular file at `path`. Throws FileSystemException when it cannot be opened or read,
// or when it is not a regular file (a link, a folder, a FIFO).
QByteArray readRegularFile(const QString& path);

} // namespace velumo::kit
