#pragma once
// The one routine that writes the application's data files and page files.

#include <QByteArray>
#include <QString>

namespace velumo::kit {

// Writes a whole file so that readers see either the old or the new content: the bytes go to a hidden
// temporary sibling (".<name>.tmp-<random base 36>", created exclusively without following links), which
// takes the destination's permission bits, is flushed to the disk when `flush` is true, and is renamed over
// `path`. Missing parent folders are created. On failure the temporary file is removed, the destination
// keeps its old content, and FileSystemException is thrown. The containing folder is not flushed.
// `written`, when given, receives the file's size and modification time as the write left them.
struct WrittenStamp {
    qint64 size = 0;
    // st_mtim in microseconds.
    qint64 modifiedMicros = 0;
};
void writeFileAtomic(const QString& path, const QByteArray& bytes, bool flush = true, WrittenStamp* written = nullptr);

// Creates the new file `path` holding `bytes`, never replacing what is there (a link included): the bytes
// go to a temporary sibling as above, flushed, which is then renamed to `path` without replacing
// (renameNoReplace). Missing parent folders are created. On failure, a full disk included, nothing is left
// behind, and FileSystemException is thrown (EEXIST when `path` is taken).
void writeNewFileAtomic(const QString& path, const QByteArray& bytes);

// True when `fileName` (one path segment, in the file system's bytes) has the form of the temporary
// siblings above: "." + the destination's name + ".tmp-" + 1 to 7 characters of 0-9 and a-z. The
// destination's name is then stored in `destination` when given.
bool isTemporarySiblingName(const QByteArray& fileName, QByteArray* destination = nullptr);

} // namespace velumo::kit
