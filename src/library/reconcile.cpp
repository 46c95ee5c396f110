#include "library/reconcile.h"

#include "domain/ids.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace velumo {

namespace {

QString baseName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The only element of `paths` for which `matches` holds, or none.
template <typename Matches>
std::optional<QString> onlyOne(const QStringList& paths, Matches matches)
{
    std::optional<QString> found;
    for (const QString& path : paths) {
        if (!matches(path))
            continue;
        if (found)
            return std::nullopt;
        found = path;
    }
    return found;
}

template <typename Matches>
bool exactlyOne(const QStringList& paths, Matches matches)
{
    return std::count_if(paths.begin(), paths.end(), matches) == 1;
}

// Groups keyed by hash, in the order of each group's first member.
template <typename T>
struct Groups {
    QStringList order;
    QHash<QString, QList<T>> members;

    void add(const QString& hash, const T& item)
    {
        auto it = members.find(hash);
        if (it == members.end()) {
            order << hash;
            it = members.insert(hash, {});
        }
        it->append(item);
    }
};

} // namespace

std::optional<QString> pickMovedFile(const QString& oldPath, const QStringList& files, const QStringList& candidatePaths)
{
    if (files.isEmpty())
        return std::nullopt;
    if (files.size() == 1 && candidatePaths.size() == 1)
        return files.first();
    const QString base = baseName(oldPath);
    const auto hasBase = [&](const QString& path) { return baseName(path) == base; };
    if (exactlyOne(candidatePaths, hasBase)) {
        if (auto file = onlyOne(files, hasBase))
            return file;
    }
    const QString folder = parentDir(oldPath);
    const auto inFolder = [&](const QString& path) { return parentDir(path) == folder; };
    if (exactlyOne(candidatePaths, inFolder)) {
        if (auto file = onlyOne(files, inFolder))
            return file;
    }
    return std::nullopt;
}

ReconcilePlan reconcile(const Snapshot& files, const QList<PageMeta>& metas, Timestamp now, const OrphanTimes& orphanSince)
{
    QList<const PageMeta*> records;
    records.reserve(metas.size());
    for (const PageMeta& meta : metas)
        records << &meta;
    return reconcile(files, records, now, orphanSince);
}

ReconcilePlan reconcile(const Snapshot& files, const QList<const PageMeta*>& metas, Timestamp now,
                        const OrphanTimes& orphanSince)
{
    ReconcilePlan plan;

    // Claim by path, oldest record first. Claims are kept by file entry (its address in `files`), in the order
    // of the first claim of each file, so that no path is looked up more than once.
    QList<const PageMeta*> sorted = metas;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PageMeta* a, const PageMeta* b) { return a->createdAt() < b->createdAt(); });
    std::vector<std::pair<const FileEntry*, const PageMeta*>> claims;
    claims.reserve(size_t(sorted.size()));
    QHash<const FileEntry*, qsizetype> claimOf;
    claimOf.reserve(sorted.size());
    QList<const PageMeta*> unbound;
    for (const PageMeta* meta : std::as_const(sorted)) {
        const FileEntry* file = files.find(meta->path());
        if (!file || file->kind != FileKind::page) {
            unbound << meta;
            continue;
        }
        const auto claim = claimOf.constFind(file);
        if (claim == claimOf.constEnd()) {
            claimOf.insert(file, qsizetype(claims.size()));
            claims.emplace_back(file, meta);
            continue;
        }
        const PageMeta*& holder = claims[size_t(*claim)].second;
        if (holder->contentHash() == file->hash || meta->contentHash() != file->hash) {
            unbound << meta;
        } else {
            unbound << holder;
            holder = meta;
        }
    }

    // Content changes of held paths.
    for (const auto& [file, holder] : claims) {
        if (holder->contentHash() != file->hash)
            plan.updated << holder->copyWith({.contentHash = file->hash, .modifiedAt = file->modified});
    }

    // Unclaimed page files and unbound records, grouped by content.
    QList<const FileEntry*> unclaimed;
    Groups<const FileEntry*> unclaimedByHash;
    for (const auto& [path, file] : files) {
        if (file.kind == FileKind::page && !claimOf.contains(&file)) {
            unclaimed << &file;
            unclaimedByHash.add(file.hash, &file);
        }
    }
    Groups<const PageMeta*> unboundByHash;
    for (const PageMeta* meta : std::as_const(unbound))
        unboundByHash.add(meta->contentHash(), meta);

    // Moves: an unbound record takes an unclaimed file of its content when the choice is unambiguous.
    QSet<QString> claimed;
    QSet<QString> movedIds;
    for (const QString& hash : std::as_const(unboundByHash.order)) {
        const auto filesOfHash = unclaimedByHash.members.constFind(hash);
        if (filesOfHash == unclaimedByHash.members.constEnd())
            continue;
        QStringList groupFiles;
        for (const FileEntry* file : *filesOfHash)
            groupFiles << file->path;
        QList<const PageMeta*> records = unboundByHash.members.value(hash);
        for (const PageMeta* meta : unboundByHash.members.value(hash)) {
            QStringList candidates;
            for (const PageMeta* record : std::as_const(records))
                candidates << record->path();
            const auto picked = pickMovedFile(meta->path(), groupFiles, candidates);
            if (!picked)
                continue;
            groupFiles.removeOne(*picked);
            records.removeOne(meta);
            claimed.insert(*picked);
            movedIds.insert(meta->id());
            plan.moved.insert(meta->id(), {meta->path(), *picked});
            const auto format = formatForFileName(baseName(*picked));
            plan.updated << meta->copyWith({.path = *picked, .format = format ? *format : meta->format()});
        }
    }

    // New pages for the files nobody claimed.
    for (const FileEntry* file : std::as_const(unclaimed)) {
        if (claimed.contains(file->path))
            continue;
        const auto format = formatForFileName(baseName(file->path));
        plan.created << PageMeta(newUuidV7(now), file->path, format ? *format : PageFormat::markdown(), false, {},
                                 file->hash, file->modified, file->modified);
    }

    // Records still without a file: orphaned for 7 days, then removed.
    for (const PageMeta* meta : std::as_const(unbound)) {
        if (movedIds.contains(meta->id()))
            continue;
        const Timestamp since = orphanSince.value(meta->id()).value_or(now);
        if (now.micros() - since.micros() < kOrphanKeepMicros)
            plan.orphans.insert(meta->id(), since);
        else
            plan.removed << meta->id();
    }
    return plan;
}

} // namespace velumo
