#pragma once
// Whether a file picked outside the library's own lists (a file dialog, a dropped file) lies inside the
// library, and under which library path.

#include <QString>
#include <optional>

namespace velumo {

// The library-relative path of `path` when it lies inside `root`: both are made canonical (symbolic links
// resolved, "." and ".." removed) and compared segment by segment, so "/notes2/a" is not inside "/notes".
// None for the root itself, for a path that does not exist, and for a path with a segment below the root
// that begins with "." (the metadata folder and hidden files count as outside the library).
std::optional<QString> pathInsideLibrary(const QString& root, const QString& path);

} // namespace velumo
