#pragma once
// SHA-256 of a file's content, read in chunks so that big files need little memory.

#include <QByteArray>
#include <QString>

namespace velumo::kit {

// The 32-byte digest of the regular file at `path`. The last segment of the path is not followed when it is
// a symbolic link. Throws FileSystemException when the file cannot be opened or read, or is not a regular file.
QByteArray sha256OfFile(const QString& path);

} // namespace velumo::kit
