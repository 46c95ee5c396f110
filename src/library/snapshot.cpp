/*
 * Builds snapshots by listing folders, matching each file with the previous snapshot and hashing
 * only what differs, and merges partial rescans into an existing snapshot. scanListingFirst does
 * the disk work for every kind of scan: list, fetch the previous snapshot, classify, hash in
 * parallel, then insert the results in listing order. scanParts runs it per folder, and
 * replaceParts swaps the outcome in, so reading and merging can happen at different times. A path
 * missing from a result counts as a deletion, so read failures keep an entry unless the file or
 * folder is known to be gone.
 */
#include "library/snapshot.h"

#include "domain/ids.h"
#include "kit/crypto/sha256.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_hash.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"
#include "kit/text/text.h"
#include "library/temporary_sweep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QtConcurrent>
#include <cerrno>
#include <vector>

namespace velumo {

namespace {

// A root of "/" stays as it is, so joined paths do not begin with two slashes.
QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : QString(folder + QLatin1Char('/'));
}

// Strictly below: a folder is not under itself. Checking the character after the prefix makes
// "notes" cover "notes/a.md" but not "notes2/a.md"; the empty folder covers everything.
bool isUnder(const QString& path, const QString& folder)
{
    return folder.isEmpty()
           || (path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// Whether the entry of `previous` at `path` belongs to what a scan of `sub` covers.
bool inScope(const QString& path, const QString& sub, bool recursive)
{
    return recursive ? isUnder(path, sub) : parentDir(path) == sub;
}

// The library path of listed bytes, or none when the name cannot be one (not UTF-8, a backslash).
std::optional<QString> libraryPath(const QByteArray& raw)
{
    auto path = kit::decodeUtf8Strict(raw);
    if (!path || path->contains(QLatin1Char('\\')))
        return std::nullopt;
    return path;
}

// Enters only folders whose files can belong to the library.
bool enterFolder(const kit::FsEntry& folder)
{
    const QByteArray name = folder.name();
    return !name.startsWith('.') && libraryPath(name).has_value();
}

// The errno of a file that is no longer there as a regular file: removed, or replaced by a link (refused
// by O_NOFOLLOW) or by something else (0: "not a regular file"). Any other failure (no permission, an I/O
// error) leaves the file where it was.
bool isGoneError(int osError)
{
    return osError == 0 || osError == ENOENT || osError == ENOTDIR || osError == ELOOP;
}

// Takes over the entries of `previous` below `folder` that `result` does not have.
void keepPrevious(Snapshot& result, const Snapshot& previous, const QString& folder, bool recursive)
{
    for (const auto& [path, entry] : previous) {
        if (inScope(path, folder, recursive) && !result.contains(path))
            result.insert(path, entry);
    }
}

} // namespace

Snapshot scan(const QString& root, const Snapshot& previous, bool recursive, const QString& sub, ScanTimings* timings,
              FolderCollector* folders)
{
    // The explicit return type matters: without it the lambda would return a copy, and the
    // reference handed on by the std::function would dangle.
    return scanListingFirst(root, [&previous]() -> const Snapshot& { return previous; }, recursive, sub, timings, folders);
}

// `previousOf` is called at most once: after a listing that worked, or in the failure branch when
// old entries must be kept. It may block or throw, so nothing before the listing depends on it.
Snapshot scanListingFirst(const QString& root, const std::function<const Snapshot&()>& previousOf, bool recursive,
                          const QString& sub, ScanTimings* timings, FolderCollector* folders,
                          TemporaryCandidates* temporaries)
{
    QElapsedTimer timer;
    timer.start();
    Snapshot result;
    QVector<kit::FsEntry> listed;
    try {
        // The collector hears of refused folders too, with `entered` false, and before the walk
        // goes into the accepted ones.
        const auto descend = [folders](const kit::FsEntry& folder) {
            const bool entered = enterFolder(folder);
            if (folders)
                folders->entering(folder, entered);
            return entered;
        };
        listed = kit::listTree(root, QFile::encodeName(sub), {.recursive = recursive, .descend = descend});
    } catch (const kit::FileSystemException& error) {
        // A folder that is gone has no files; one that is there but unreadable keeps what it had. A missing
        // library root is no proof of deleted pages either (an unmounted disk), so it keeps everything.
        if (!kit::isMissingFolderError(error.osError()) || sub.isEmpty())
            keepPrevious(result, previousOf(), sub, recursive);
        return result;
    }
    // The wait is timed on its own so that it can be taken out of both steps: 50 ms passed with 30
    // ms waited is 20 ms of listing.
    QElapsedTimer waiting;
    waiting.start();
    const Snapshot& previous = previousOf();
    const double waitedMs = waiting.nsecsElapsed() / 1e6;

    // Only a recursive scan from the root has covered the tree. After a failed listing this point
    // is not reached, `treeListed` is not set here, and removeStaleTemporaries then walks the
    // folders itself unless the flag was set before. For partial scans the null pointer switches
    // off the collecting below.
    if (temporaries && recursive && sub.isEmpty())
        temporaries->treeListed = true;
    else
        temporaries = nullptr;
    QStringList unlistable;
    const QString prefix = withSlash(root);
    QVector<FileEntry> entries;
    // Positions in `entries` that still lack a hash; each position is added at most once.
    QVector<qsizetype> toHash;
    entries.reserve(listed.size());
    toHash.reserve(listed.size());
    for (const kit::FsEntry& item : std::as_const(listed)) {
        if (folders)
            folders->add(item);
        // Its old entries are restored at the end, once the listed files are in. Temporaries
        // inside it were not seen either, so the sweep has to look there itself.
        if (item.type == kit::FsEntry::Type::folder && item.listError != 0) {
            if (const auto folder = libraryPath(item.path))
                unlistable << *folder;
            if (temporaries)
                temporaries->unlistedFolders << item.path;
            continue;
        }
        if (temporaries) {
            // For a name in the root lastIndexOf gives -1, so the check starts at character 0. A
            // visible folder the walk refused for its name is passed on as unlisted; a hidden one
            // is not, as the sweep enters .velumo separately. Staging folders count only directly
            // in the root.
            const bool hidden = item.path.at(item.path.lastIndexOf('/') + 1) == '.';
            if (item.type == kit::FsEntry::Type::folder && !hidden && !enterFolder(item))
                temporaries->unlistedFolders << item.path;
            else if (item.type == kit::FsEntry::Type::file && hidden && kit::isTemporarySiblingName(item.name()))
                temporaries->files << item.path;
            else if (item.type == kit::FsEntry::Type::folder && !item.path.contains('/')
                     && item.path.startsWith(kNewLibraryStagingPrefix))
                temporaries->stagingFolders << item.path;
        }
        // Drops folders, links and special files, so only regular files get an entry.
        if (item.type != kit::FsEntry::Type::file)
            continue;
        const auto path = libraryPath(item.path);
        if (!path || isIgnoredPath(*path))
            continue;
        const FileKind kind = classifyFileName(path->mid(path->lastIndexOf(QLatin1Char('/')) + 1));
        if (kind == FileKind::ignored)
            continue;
        FileEntry entry{*path, kind, item.size, Timestamp::fromMicros(item.modifiedMicros), {}};
        const FileEntry* known = previous.find(*path);
        if (known)
            entry.path = known->path; // one text for both snapshots
        // An empty known hash means the file could not be read then, so it is tried again even
        // when size and time match.
        if (known && !known->hash.isEmpty() && known->size == entry.size && known->modified == entry.modified)
            entry.hash = known->hash;
        else
            toHash << entries.size();
        entries << std::move(entry);
    }
    if (timings)
        timings->listing = timer.nsecsElapsed() / 1e6 - waitedMs;
    // Files are hashed in parallel (in the caller's thread too): a first opening hashes every file.
    FileEntry* const hashed = entries.data();
    // One char per file, not vector<bool>, whose packed bits would make threads writing
    // neighbouring positions race.
    std::vector<char> unreadable(size_t(entries.size()), 0); // written per index by the hashing threads
    // Each thread writes only the entry and flag of its own position, and the call returns when
    // all are done, so no lock is needed and the loop below sees every result.
    QtConcurrent::blockingMap(toHash, [&](qsizetype at) {
        FileEntry& entry = hashed[at];
        try {
            entry.hash = QStringLiteral("sha256:") + QString::fromLatin1(kit::sha256OfFile(prefix + entry.path).toHex());
        } catch (const kit::FileSystemException& error) {
            // The hash stays empty on failure and this flag tells why: ENOENT gives 0 and the file
            // is left out, EACCES gives 1 and it is kept.
            unreadable[size_t(at)] = !isGoneError(error.osError());
        }
    });
    if (timings)
        timings->hashing = timer.nsecsElapsed() / 1e6 - waitedMs - timings->listing;
    // Inserting here, not in the threads, keeps the listing order. An unreadable file with a known
    // entry keeps its old size and time as well, so if those differ from the disk the next scan
    // tries to hash it again.
    for (qsizetype at = 0; at < entries.size(); ++at) {
        const FileEntry& entry = entries.at(at);
        if (!entry.hash.isEmpty())
            result.insert(entry.path, entry);
        else if (const FileEntry* known = previous.find(entry.path); unreadable[size_t(at)])
            result.insert(entry.path, known ? *known : entry);
    }
    // Always recursive, as nothing below such a folder was seen.
    for (const QString& folder : std::as_const(unlistable))
        keepPrevious(result, previous, folder, true);
    return result;
}

Snapshot rescanParts(const QString& root, const Snapshot& previous, const QStringList& dirs, const QStringList& trees)
{
    return withParts(previous, scanParts(root, previous, dirs, trees));
}

ScannedParts scanParts(const QString& root, const Snapshot& previous, const QStringList& dirs, const QStringList& trees)
{
    ScannedParts parts{dirs, trees, {}};
    // Every scan compares with `previous`, not with the other parts, so a changed file covered by
    // two of them is hashed twice. An unreadable folder returns its old entries, which keeps
    // replaceParts from treating them as deleted.
    for (const QString& tree : trees) {
        for (const auto& [path, entry] : scan(root, previous, true, tree))
            parts.files.insert(path, entry);
    }
    for (const QString& dir : dirs) {
        for (const auto& [path, entry] : scan(root, previous, false, dir))
            parts.files.insert(path, entry);
    }
    return parts;
}

Snapshot withParts(const Snapshot& snapshot, const ScannedParts& parts, QStringList* changed)
{
    Snapshot result = snapshot;
    replaceParts(result, parts, changed);
    return result;
}

void replaceParts(Snapshot& snapshot, const ScannedParts& parts, QStringList* changed)
{
    // The tree's own path counts too: a file "a" that has become a folder "a" must lose its old
    // entry. For `dirs` only direct children count: with "a", the search starts at character 2, so
    // "a/b.md" is covered and "a/b/c.md", with a further slash, is not.
    const auto scanned = [&](const QString& path) {
        for (const QString& tree : parts.trees) {
            if (path == tree || isUnder(path, tree))
                return true;
        }
        for (const QString& dir : parts.dirs) {
            if (isUnder(path, dir) && path.indexOf(QLatin1Char('/'), dir.isEmpty() ? 0 : dir.size() + 1) < 0)
                return true;
        }
        return false;
    };
    // The entries of the scanned folders leave and the scanned ones come last, in their order, as the other
    // entries keep theirs.
    QStringList stale;
    if (!parts.trees.isEmpty() || !parts.dirs.isEmpty()) {
        // Paths are only collected here, so the map is not altered while it is walked.
        for (const auto& [path, entry] : snapshot) {
            if (scanned(path))
                stale << path;
        }
    }
    // Must come before the removal below, because it compares with the old entries. A stale path
    // that the scan did not find again has vanished.
    if (changed) {
        for (const auto& [path, entry] : parts.files) {
            const FileEntry* old = snapshot.find(path);
            if (!old || old->size != entry.size || old->hash != entry.hash)
                *changed << path;
        }
        for (const QString& path : std::as_const(stale)) {
            if (!parts.files.contains(path))
                *changed << path;
        }
    }
    // Removing first is what moves rescanned entries behind the untouched ones, even when their
    // content is the same.
    for (const QString& path : std::as_const(stale))
        snapshot.remove(path);
    for (const auto& [path, entry] : parts.files)
        snapshot.insert(path, entry);
}

// replaceParts applies the same test to its parts and promises the same answer, so a change to
// what counts as changed belongs in both.
QStringList changedPaths(const Snapshot& before, const Snapshot& after)
{
    QStringList changed;
    for (const auto& [path, entry] : after) {
        const FileEntry* old = before.find(path);
        if (!old || old->size != entry.size || old->hash != entry.hash)
            changed << path;
    }
    for (const auto& [path, entry] : before) {
        if (!after.contains(path))
            changed << path;
    }
    return changed;
}

QString hashBytes(const QByteArray& bytes)
{
    // Same prefix and lower-case digits as the scan writes, so the result can be compared directly
    // with FileEntry::hash.
    return QStringLiteral("sha256:") + kit::sha256Hex(bytes);
}

bool isIgnoredPath(const QString& path)
{
    // The first test covers the leading segment, the second all later ones: ".x/a.md" and
    // "a/.x/b.md" match, "a.x/b.md" does not.
    return path.startsWith(QLatin1Char('.')) || path.contains(QLatin1String("/."));
}

QString toRel(const QString& root, const QString& path)
{
    const QString base = withSlash(root);
    // With root "/lib", "/lib/a.md" gives "a.md"; "/library/a.md" lacks the prefix "/lib/" and
    // becomes "../library/a.md" through QDir.
    if (path.startsWith(base))
        return path.mid(base.size());
    return QDir(root).relativeFilePath(path);
}

QString parentDir(const QString& path)
{
    QStringView view(path);
    // Stopping at one character preserves a lone "/". Doubled slashes collapse at the cut: "a/b/"
    // and "a//b" both give "a", "/a" gives "/", and "a" gives the empty text.
    while (view.size() > 1 && view.endsWith(QLatin1Char('/')))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    QStringView folder = view.left(slash);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder.toString();
}

} // namespace velumo
