#include "library/reconcile.h"

#include "domain/ids.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <tuple>
#include <vector>

namespace velumo {

namespace {

// Fewer records than this are gathered on the calling thread.
constexpr size_t kGatheredHere = 4096;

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

    // Claim by path, oldest record first (equal times in the given order). Claims are kept by file entry (its
    // place in `files`), in the order of the first claim of each file, so that no path is looked up more than
    // once. A large library's records and entries lie all over memory: what the claims need of each record
    // (its time, its page file's place, whether the hashes match) is gathered first, on the thread pool, and
    // the rest works on that table.
    struct Record {
        qint64 createdAt = 0;
        qsizetype at = 0;     // in `metas`
        qsizetype place = -1; // of its page file in `files`, if any
        bool sameHash = false;
    };
    std::vector<Record> records(size_t(metas.size()));
    for (qsizetype i = 0; i < metas.size(); ++i)
        records[size_t(i)].at = i;
    const auto gather = [&](Record& record) {
        const PageMeta* meta = metas.at(record.at);
        record.createdAt = meta->createdAt().micros();
        const qsizetype place = files.placeOf(meta->path());
        const FileEntry* file = place < 0 ? nullptr : files.atPlace(place);
        if (file && file->kind == FileKind::page) {
            record.place = place;
            // A file that could not be read keeps the record that claims it as the record is.
            record.sameHash = file->hash.isEmpty() || meta->contentHash() == file->hash;
        }
    };
    if (records.size() < kGatheredHere)
        std::for_each(records.begin(), records.end(), gather);
    else
        QtConcurrent::blockingMap(records, gather);
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return std::tie(a.createdAt, a.at) < std::tie(b.createdAt, b.at); });
    std::vector<const Record*> claims; // the holder of each claimed file
    claims.reserve(records.size());
    std::vector<qsizetype> claimAt(size_t(files.placeCount()), -1); // place in `files` -> index in claims
    QList<const PageMeta*> unbound;
    for (const Record& record : records) {
        if (record.place < 0) {
            unbound << metas.at(record.at);
            continue;
        }
        qsizetype& claim = claimAt[size_t(record.place)];
        if (claim < 0) {
            claim = qsizetype(claims.size());
            claims.push_back(&record);
            continue;
        }
        const Record*& holder = claims[size_t(claim)];
        if (holder->sameHash || !record.sameHash) {
            unbound << metas.at(record.at);
        } else {
            unbound << metas.at(holder->at);
            holder = &record;
        }
    }

    // Content changes of held paths.
    for (const Record* holder : claims) {
        if (!holder->sameHash) {
            const FileEntry* file = files.atPlace(holder->place);
            plan.updated << metas.at(holder->at)->copyWith({.contentHash = file->hash, .modifiedAt = file->modified});
        }
    }

    // Unclaimed page files and unbound records, grouped by content.
    QList<const FileEntry*> unclaimed;
    Groups<const FileEntry*> unclaimedByHash;
    for (qsizetype place = 0; place < files.placeCount(); ++place) {
        if (claimAt[size_t(place)] >= 0)
            continue;
        const FileEntry* file = files.atPlace(place);
        // A file that could not be read becomes a page once its content is known.
        if (file && file->kind == FileKind::page && !file->hash.isEmpty()) {
            unclaimed << file;
            unclaimedByHash.add(file->hash, file);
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
