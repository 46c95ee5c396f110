#pragma once
// Reading a regular file without following a symbolic link in its last segment (or, below a given folder, in
// any segment): whole, or in chunks so that big files need little memory.

#include <QByteArray>
#include <QString>
#include <functional>

namespace velumo::kit {

// Hands the bytes of the regular file at `path` to `consume` in order, in chunks of at most `maxChunk` bytes
// (a small file in one call). Throws FileSystemException when it cannot be opened or read, or when it is not
// a regular file (a link, a folder, a FIFO).
void readRegularFileInChunks(const QString& path, qsizetype maxChunk,
                             const std::function<void(const char* data, qsizetype size)>& consume);

// The same for the file `relative` ("/"-separated) below the folder `base`, whose folders are opened a segment at
// a time without following a link (openFolderBelow): a linked folder on the way fails as a link in the last
// segment does, so the bytes are always those of a file that lies below `base`.
void readRegularFileBelowInChunks(const QString& base, const QString& relative, qsizetype maxChunk,
                                  const std::function<void(const char* data, qsizetype size)>& consume);

// The bytes of the regular file at `path`; fails as readRegularFileInChunks.
QByteArray readRegularFile(const QString& path);

// At most the first `maxBytes` bytes of the regular file at `path` (fewer when the file is shorter); never
// reads further, so a huge file costs no more than a small one. Fails as readRegularFileInChunks.
QByteArray readRegularFilePrefix(const QString& path, qsizetype maxBytes);

} // namespace velumo::kit
