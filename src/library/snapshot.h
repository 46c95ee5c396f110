#pragma once
// The file snapshot of a library: which page and attachment files it has, with sizes, modification times
// and content hashes, in an insertion-ordered map from library-relative path to FileEntry.
//
// A snapshot never holds a hidden path (a segment beginning with "."), a symbolic link, or a name that is
// not a valid library path (not UTF-8, or holding a backslash). Scanning never follows a link. A folder
// that cannot be listed keeps the entries the previous snapshot had below it, so an unreadable folder never
// looks like deleted files. Scans hash a file only when its size or modification time differs from the
// previous snapshot. All functions are synchronous; scanning reads the disk, the others do not.

#include "domain/page_format.h"
#include "domain/timestamp.h"
#include "kit/ordered_map.h"
#include "library/folder_scan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace velumo {

struct TemporaryCandidates;

// One file of a snapshot.
struct FileEntry {
    // Library-relative, "/"-separated.
    QString path;
    // page or attachment, never ignored.
    FileKind kind = FileKind::page;
    qint64 size = 0;
    // The file's modification time (st_mtim, microseconds).
    Timestamp modified;
    // "sha256:" and 64 lower-case hex digits of the file's bytes; empty for a file that is there but could not
    // be read and that no earlier snapshot knew (its content is unknown, never taken over by a later scan).
    QString hash;

    bool operator==(const FileEntry&) const = default;
};

using Snapshot = kit::OrderedMap<QString, FileEntry>;

// How long the two steps of a scan took, in milliseconds.
struct ScanTimings {
    // Listing the folders and reading each file's status.
    double listing = 0;
    // Reading and hashing the files whose size or modification time changed.
    double hashing = 0;
};

// The snapshot of the folder `sub` of the library at `root` (the whole library by default), recursively or
// only its own files. Hashes of files whose size and modification time match `previous` are taken over.
// A file that vanishes while scanning is left out; one that is there but cannot be read (no permission,
// an I/O error) keeps its entry of `previous`, or, without one, gets an entry with an empty hash, so that its
// page is never taken for deleted. When `sub`
// is missing (or is not a folder) the result is empty; when it, or a folder below it, exists but cannot be listed, the entries of
// `previous` below that folder are kept. `root` must be absolute with links resolved (LibraryStore::root).
// `timings`, when given, receives the time of each step; `folders`, when given, takes every listed entry and
// is told of each folder as the walk reaches it.
Snapshot scan(const QString& root, const Snapshot& previous, bool recursive = true, const QString& sub = {},
              ScanTimings* timings = nullptr, FolderCollector* folders = nullptr);
// The same, asking for the previous snapshot (`previous` may wait for it, or throw) only once the folder is
// listed; the time of that wait is in neither step's timing. `temporaries`, when given to a scan of the whole
// library, receives what its listing saw of stale temporaries' candidates (files and unlisted folders) and
// whether the library's folders were listed.
Snapshot scanListingFirst(const QString& root, const std::function<const Snapshot&()>& previous, bool recursive = true,
                          const QString& sub = {}, ScanTimings* timings = nullptr, FolderCollector* folders = nullptr,
                          TemporaryCandidates* temporaries = nullptr);

// `previous` with the files directly in each folder of `dirs` and everything below each folder of `trees`
// scanned again (an empty text is the root). Untouched entries keep their order; rescanned ones follow.
// The same as withParts(previous, scanParts(root, previous, dirs, trees)).
Snapshot rescanParts(const QString& root, const Snapshot& previous, const QStringList& dirs, const QStringList& trees);

// The folders of a partial rescan and what scanning them found.
struct ScannedParts {
    QStringList dirs;
    QStringList trees;
    // The files below each folder of `trees`, then those directly in each folder of `dirs`. An entry outside
    // those folders (a file just written, whose entry is known without a scan) replaces only its own path's.
    Snapshot files;
};
// The reading part of rescanParts, for a worker: scans the folders, lending the hashes of `previous`.
ScannedParts scanParts(const QString& root, const Snapshot& previous, const QStringList& dirs, const QStringList& trees);
// The rest, reading nothing: `snapshot` with its entries in the scanned folders replaced by the scanned ones.
// `snapshot` may have changed since the scan began: only the scanned folders are replaced. `changed`, when
// given, receives changedPaths(snapshot, result), found without comparing the other entries.
Snapshot withParts(const Snapshot& snapshot, const ScannedParts& parts, QStringList* changed = nullptr);
// The same in place: only the entries of the scanned folders are removed and the scanned ones inserted, so a
// snapshot held nowhere else is not copied, and one whose parts name no folder is not walked.
void replaceParts(Snapshot& snapshot, const ScannedParts& parts, QStringList* changed = nullptr);

// The paths that appeared, vanished, or changed size or hash: first those of `after` (in its order), then
// those only `before` has. A changed modification time alone is no change.
QStringList changedPaths(const Snapshot& before, const Snapshot& after);

// "sha256:" and the lower-case hex SHA-256 of `bytes`.
QString hashBytes(const QByteArray& bytes);

// True when any "/"-separated segment of the relative path begins with ".".
bool isIgnoredPath(const QString& path);

// The path of `path` relative to `root` ("/"-separated). A backslash is an ordinary name character on
// Linux and is kept; isValidRelativePath refuses such paths.
QString toRel(const QString& root, const QString& path);

// The folder of a relative path (a trailing "/" does not count); empty for a path in the root.
QString parentDir(const QString& path);

} // namespace velumo
