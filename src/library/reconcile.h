#pragma once
// Reconciliation of page metadata with a file snapshot: which files are new pages, which pages changed
// content or moved, which lost their file (orphans) and which have been orphaned long enough to drop.
// Pure: reads nothing from the disk, changes none of its arguments, and may run on any thread.

#include "domain/library_model.h"
#include "kit/ordered_map.h"
#include "library/snapshot.h"

#include <QStringList>

namespace velumo {

// Page id -> since when its file has been missing.
using OrphanTimes = kit::OrderedMap<QString, Timestamp>;

// How long an orphaned page keeps its metadata: 7 days.
inline constexpr qint64 kOrphanKeepMicros = 604'800'000'000;

struct ReconcilePlan {
    // Metadata of newly found page files.
    QList<PageMeta> created;
    // Metadata to rewrite: a new content hash, or a move (every move is here too).
    QList<PageMeta> updated;
    // Page id -> (old path, new path) of pages whose file was found under another path.
    kit::OrderedMap<QString, std::pair<QString, QString>> moved;
    // Pages whose file is missing, with the time since when.
    OrphanTimes orphans;
    // Ids of pages whose metadata is to be deleted.
    QStringList removed;

    // True when anything is created, updated or removed (orphans alone are no change).
    bool hasChanges() const { return !created.isEmpty() || !updated.isEmpty() || !removed.isEmpty(); }
};

// One change notification of an open library: the changed snapshot paths (changedPaths) and the plan the
// library applied for them. Emitted by the library editor and the watcher, forwarded by the session.
struct LibraryEvent {
    QStringList paths;
    ReconcilePlan plan;
};

// Claims each page file for the oldest record with its path (unless only a younger one's hash matches),
// follows moves when the new file is unambiguous, creates metadata (ids for `now`, times from the file) for
// the remaining page files, and orphans or removes the records left without a file. A page file whose
// content is unknown (an empty hash: it could not be read) keeps the record that claims it unchanged and
// becomes no new page.
ReconcilePlan reconcile(const Snapshot& files, const QList<PageMeta>& metas, Timestamp now, const OrphanTimes& orphanSince);
// The same over records held elsewhere (a library holds the metadata of every page; a copy of each would
// cost a large library's open much of its time).
ReconcilePlan reconcile(const Snapshot& files, const QList<const PageMeta*>& metas, Timestamp now,
                        const OrphanTimes& orphanSince);

// The new file of a moved page among `files` (paths of equal content), or none unless the choice is
// unambiguous: the only file for the only candidate, else the only file with the old base name when exactly
// one candidate has it, else the only file in the old folder when exactly one candidate lies there.
// `candidatePaths` are the old paths of the records of that content, `oldPath` included.
std::optional<QString> pickMovedFile(const QString& oldPath, const QStringList& files, const QStringList& candidatePaths);

} // namespace velumo
