#pragma once
// Clearing away what interrupted writes of a library left behind.
//
// Every file the library writes goes through a hidden temporary sibling (kit::writeFileAtomic); a process
// killed in the middle of a write leaves that sibling behind for good. removeStaleTemporaries removes such
// siblings: only names of that form whose destination is one the library writes (a page file in the library
// folders, a JSON file in the metadata folder, its pages, views and trash entries), only regular files
// (never a link, nor what one points to), and only when last modified at least staleAfterMicros before
// `now`, so that a write still running elsewhere (another computer on a shared folder) keeps its file.
// Folders are entered without following links, hidden ones only inside the metadata folder. Failures are
// ignored: a leftover stays until the next opening. The library session runs it in a background worker
// when a library opens; it takes about a quarter of a stat walk of the tree (no stat but for candidates).

#include "domain/timestamp.h"

#include <QString>

namespace velumo {

inline constexpr qint64 staleAfterMicros = 60LL * 1000 * 1000;

// Sweeps the library at `root` (absolute, links resolved). Answers how many files were removed.
int removeStaleTemporaries(const QString& root, Timestamp now);

} // namespace velumo
