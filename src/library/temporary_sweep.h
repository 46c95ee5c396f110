#pragma once
// Clearing away what interrupted writes and imports of a library left behind.
//
// The library writes its files through a hidden temporary sibling (kit::writeFileAtomic; only the new page
// metadata files of an opening are written unnamed by kit::FolderWriter and leave nothing); a process killed
// in the middle of a write leaves that sibling behind for good. removeStaleTemporaries removes such
// siblings: only names of that form whose destination is one the library writes (a page file in the library
// folders, a JSON file in the metadata folder, its pages, views and trash entries), only regular files
// (never a link, nor what one points to), and only when last modified at least staleAfterMicros before
// `now`, so that a write still running elsewhere (another computer on a shared folder) keeps its file.
// Folders are entered without following links, hidden ones only inside the metadata folder. An interrupted
// import leaves its staging folder (".velumo-import-" and an id in the root, "import-" and an id in the metadata
// folder's "local"): it is removed with everything in it, never following a link, when nothing in it was
// modified after that same limit (a running import adds a file to one of its folders every few milliseconds),
// unless a list of its records lies beside it (removeInterruptedImports removes both).
// Failures are ignored: a leftover stays until the next opening. The library session runs it in a background worker
// when a library opens, on the names the opening's own listings saw (TemporaryCandidates), so that the
// library's folders and its pages folder are not listed a second time.

#include "domain/timestamp.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace velumo {

inline constexpr qint64 staleAfterMicros = 60LL * 1000 * 1000;

// The names of an import's staging folders begin with these, followed by an id: in a new library's root, and
// in the folder "local" of a library's metadata folder.
inline constexpr char kNewLibraryStagingPrefix[] = ".velumo-import-";
inline constexpr char kLibraryStagingPrefix[] = "import-";
// An import into a library lists the ids of the page records it writes before its folder moves into place in a
// file beside its staging folder, named after it followed by this.
inline constexpr char kImportRecordsSuffix[] = ".records";

// What listings of a library made for other ends saw of its temporaries. A sweep given them looks only at
// these files, walks only the folders listed nowhere, and lists the metadata folder's small folders itself.
struct TemporaryCandidates {
    // Hidden files with a temporary sibling's name in the listed folders, relative to the root, in the file
    // system's bytes.
    QVector<QByteArray> files;
    // Folders below the root that the listing of the library's folders did not enter (not hidden, but not a
    // library path) or could not read; swept as a walk would.
    QVector<QByteArray> unlistedFolders;
    // The root's folders named like a new library's staging folder.
    QVector<QByteArray> stagingFolders;
    // The library's folders (every one below the root but the hidden ones) were listed.
    bool treeListed = false;
    // The metadata folder's pages folder was listed (or is not there).
    bool pagesListed = false;
};

// Removes what an import into the library at `root` (absolute, links resolved) left when its process ended after
// writing its pages' records and before moving its folder into place: for each list of records in the metadata
// folder's "local" whose staging folder is still there and stale (nothing in it modified within
// staleAfterMicros before `now`), the records it names, then the list, then the staging folder; a list whose
// staging folder is gone (the folder reached its place, and the records are its pages') alone. The library's
// opening runs it before it reads its records, so that they never become pages whose files are missing; the
// sweep below leaves a staging folder with a list to it. Nothing is followed through a link; failures are
// ignored (the leftover stays until the next opening). Answers how many records were removed.
int removeInterruptedImports(const QString& root, Timestamp now);

// Removes the staging folder `name` (named like a new library's, kNewLibraryStagingPrefix) of the folder `root`
// with everything in it, whatever its age, never following a link below `root`: for an import known to have ended
// with its process, which noted where it was staging. Answers whether the folder is gone.
bool removeEndedImportStaging(const QString& root, const QByteArray& name);

// Sweeps the library at `root` (absolute, links resolved). Answers how many files were removed.
int removeStaleTemporaries(const QString& root, Timestamp now);
// The same, with what listings of the library saw shortly before: a file made after those listings is
// looked at by the next sweep.
int removeStaleTemporaries(const QString& root, Timestamp now, const TemporaryCandidates& seen);

} // namespace velumo
