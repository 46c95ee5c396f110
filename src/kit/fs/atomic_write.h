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
void writeFileAtomic(const QString& path, const QByteArray& bytes, bool flush = true);

} // namespace velumo::kit
