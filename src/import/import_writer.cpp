#include "import/import_writer.h"

#include "domain/ids.h"
#include "import/unfinished_imports.h"
#include "kit/async/run_in_worker.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/fs/folders_below.h"
#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"
#include "library/library.h"
#include "library/library_editor.h"
#include "library/snapshot.h"
#include "library/temporary_sweep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo {
namespace {

using WriteFile = std::function<void(const QString&, const QByteArray&)>;

// How long the worker writes before it hands the finished files back for progress: short enough for a
// smooth progress bar, long enough that the hand-overs cost little.
constexpr qint64 kBatchMs = 30;

void writeFileDirect(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot create file"), path);
    try {
        kit::writeAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot write file"), path);
}

// Creates the absolute folder `path` with its missing ancestors (links on the way are followed: the user chose
// the path).
void makePath(const QString& path)
{
    QString made;
    for (const QString& segment : path.mid(1).split(QLatin1Char('/'))) {
        made += QLatin1Char('/') + segment;
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST)
            kit::FileSystemException::throwErrno(QStringLiteral("Cannot create folder"), made);
    }
}

void makeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot create folder"), path);
}

void setFileTime(const QString& path, Timestamp time)
{
    const qint64 micros = time.micros();
    qint64 seconds = micros / 1000000;
    qint64 rest = micros % 1000000;
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    const timespec times[2] = {{static_cast<time_t>(seconds), static_cast<long>(rest * 1000)},
                               {static_cast<time_t>(seconds), static_cast<long>(rest * 1000)}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot set file time"), path);
}

// Removes a staging folder with its content. Only a folder named like one is ever removed.
void removeStaging(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!name.startsWith(QLatin1String(kNewLibraryStagingPrefix)) && !name.startsWith(QLatin1String(kLibraryStagingPrefix))) {
        qWarning("import: not a staging folder, left alone: %s", qPrintable(path));
        return;
    }
    try {
        kit::removeTree(path);
    } catch (const std::exception& error) {
        qWarning("import: cannot remove the staging folder: %s", error.what());
    }
}

// The names of a folder's entries, as the file system holds them.
QStringList entryNames(const QString& folder)
{
    QStringList names;
    for (const kit::FsEntry& entry : kit::listTree(folder, {}, {.recursive = false}))
        names.append(QFile::decodeName(entry.path));
    return names;
}

QStringList idsOf(const QList<PageMeta>& records)
{
    QStringList ids;
    ids.reserve(records.size());
    for (const PageMeta& meta : records)
        ids << meta.id();
    return ids;
}

// Deletes the records written for an import that then failed, and the list of them; failures are only logged.
void removeRecords(const LibraryStore& store, const QList<PageMeta>& records, const QString& list)
{
    try {
        store.deletePageMetas(idsOf(records));
        if (::unlink(QFile::encodeName(list).constData()) != 0 && errno != ENOENT)
            kit::FileSystemException::throwErrno(QStringLiteral("Cannot delete file"), list);
    } catch (const std::exception& error) {
        qWarning("import: cannot remove the records of the failed import: %s", error.what());
    }
}

// Refuses a plan whose paths could leave the root or hide from the library, before anything is written.
void checkPaths(const ImportPlan& plan)
{
    const auto check = [](const QString& path) {
        if (!isValidRelativePath(path) || isIgnoredPath(path))
            throw LibraryException(&L::msgImportInvalidPath, path);
    };
    for (const QString& folder : plan.folders)
        check(folder);
    for (const PlannedFile& file : plan.files)
        check(file.path);
}

struct FileOutcome {
    // The file-system error's message when the file failed.
    std::optional<QString> error;
    std::optional<PageMeta> meta;
};

FileOutcome writeOne(const PlannedFile& file, const QString& root, Timestamp now, const WriteFile& write)
{
    FileOutcome outcome;
    const QString path = root + QLatin1Char('/') + file.path;
    try {
        write(path, file.bytes);
        const Timestamp time = file.modified.value_or(now);
        if (file.modified)
            setFileTime(path, *file.modified);
        if (const auto format = formatForFileName(file.path.mid(file.path.lastIndexOf(QLatin1Char('/')) + 1)))
            outcome.meta = PageMeta(newUuidV7(now), file.path, *format, file.readOnly, file.tags,
                                    hashBytes(file.bytes), time, time);
    } catch (const kit::FileSystemException& error) {
        outcome.error = error.message();
    }
    return outcome;
}

struct Batch {
    QList<FileOutcome> files;
    bool cancelled = false;
};

// Writes files from `from` on, for about kBatchMs, looking at the token before each.
Batch writeBatch(const ImportPlan& plan, qsizetype from, const QString& root, Timestamp now, const ImportToken& token,
                 const WriteFile& write)
{
    QElapsedTimer timer;
    timer.start();
    Batch batch;
    for (qsizetype i = from; i < plan.files.size(); ++i) {
        if (token.cancelled()) {
            batch.cancelled = true;
            break;
        }
        batch.files.append(writeOne(plan.files.at(i), root, now, write));
        if (timer.elapsed() >= kBatchMs)
            break;
    }
    return batch;
}

// Writes the plan below `root`: its folders, each made once relative to its parent (every file lies in the
// root or in one of them), then its files in order. The token is looked at before each folder and each file.
// A file that fails becomes a writeFailed note; a folder that fails, or any other failure, ends the writing.
// Gives the page metadata made, in file order, with paths relative to `root`.
QCoro::Task<QList<PageMeta>> writeTree(const ImportPlan& plan, QString root, QList<ImportNote>& notes, Timestamp now,
                                       const ImportProgress& progress, const ImportToken& token, WriteFile write)
{
    auto folders = kit::runInWorker([&plan, root, &token] {
        kit::FolderMaker maker(root);
        for (const QString& folder : plan.folders) {
            if (token.cancelled())
                throw ImportCancelled();
            maker.make(folder);
        }
        return true;
    });
    co_await std::move(folders);
    QList<PageMeta> metas;
    const qsizetype total = plan.files.size();
    qsizetype done = 0;
    while (done < total) {
        auto writing = kit::runInWorker(
            [&plan, done, root, now, &token, write] { return writeBatch(plan, done, root, now, token, write); });
        const Batch batch = co_await std::move(writing);
        for (const FileOutcome& file : batch.files) {
            if (file.error)
                notes.append(ImportNote{ImportNoteKind::writeFailed, plan.files.at(done).path, *file.error});
            else if (file.meta)
                metas.append(*file.meta);
            ++done;
            if (progress)
                progress(done, total);
        }
        if (batch.cancelled)
            throw ImportCancelled();
    }
    co_return metas;
}

// Lower-cased names taken in a folder: folders by their whole name, other entries without their extension.
QSet<QString> takenNames(const QString& folder)
{
    QSet<QString> taken;
    for (const kit::FsEntry& entry : kit::listTree(folder, {}, {.recursive = false})) {
        QString name = QFile::decodeName(entry.path);
        if (entry.type != kit::FsEntry::Type::folder) {
            const QString extension = fileExtension(name);
            if (!extension.isEmpty())
                name.chop(extension.size() + 1);
        }
        taken.insert(name.toLower());
    }
    return taken;
}

QString uniqueName(const QString& folder, const QString& wanted)
{
    const QSet<QString> taken = takenNames(folder);
    QString name = wanted;
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = wanted + QLatin1Char(' ') + QString::number(n);
    return name;
}

bool isClash(const kit::FileSystemException& error)
{
    return error.osError() == EEXIST || error.osError() == ENOTEMPTY;
}

QString realPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot resolve path"), path);
    return QFile::decodeName(resolved);
}

} // namespace

QList<ImportNote> ImportReport::renamed() const
{
    QList<ImportNote> result;
    for (const ImportNote& note : notes) {
        if (note.kind == ImportNoteKind::renamedDuplicate || note.kind == ImportNoteKind::renamedInvalid
            || note.kind == ImportNoteKind::renamedTooLong || note.kind == ImportNoteKind::unknownExtension)
            result.append(note);
    }
    return result;
}

QList<ImportNote> ImportReport::failures() const
{
    QList<ImportNote> result;
    for (const ImportNote& note : notes) {
        if (note.kind == ImportNoteKind::missingAsset || note.kind == ImportNoteKind::writeFailed)
            result.append(note);
    }
    return result;
}

qsizetype ImportReport::pagesWritten() const
{
    QSet<QString> failed;
    for (const ImportNote& note : notes) {
        if (note.kind == ImportNoteKind::writeFailed)
            failed.insert(note.path);
    }
    return std::count_if(plan.files.begin(), plan.files.end(),
                         [&](const PlannedFile& file) { return file.isPage() && !failed.contains(file.path); });
}

bool isEmptyFolderForImport(const QString& path)
{
    if (!kit::existsNoFollow(path))
        return true;
    if (!QFileInfo(path).isDir() || LibraryStore::isLibrary(path))
        return false;
    try {
        for (const QString& name : entryNames(path)) {
            if (!name.startsWith(QLatin1Char('.')))
                return false;
        }
    } catch (const kit::FileSystemException&) {
        return false;
    }
    return true;
}

QCoro::Task<ImportReport> importAsNewLibrary(ImportPlan plan, QString target, ImportProgress progress,
                                             std::shared_ptr<const ImportToken> token, ImportWriterOptions options)
{
    const Timestamp now = options.clock ? options.clock() : Timestamp::now();
    const WriteFile write = options.writeFile ? options.writeFile : WriteFile(writeFileDirect);
    checkPaths(plan);
    target = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    if (!isEmptyFolderForImport(target))
        throw LibraryException(&L::msgChooseEmptyFolder, target);
    if (LibraryStore::isMetaDirBlocked(target))
        throw notAFolderFailure(LibraryStore::metaDir(target));
    if (!kit::existsNoFollow(target))
        makePath(target);
    const QString root = realPath(target);
    const QString staging = root + QLatin1Char('/') + QLatin1String(kNewLibraryStagingPrefix) + newUuidV7(now);
    makeFolder(staging);
    if (!options.appDataDir.isEmpty())
        noteUnfinishedImport(options.appDataDir, staging);

    ImportReport report{plan, root, plan.notes};
    std::exception_ptr failure;
    try {
        auto writing = writeTree(plan, staging, report.notes, now, progress, *token, write);
        const QList<PageMeta> metas = co_await std::move(writing);
        if (token->cancelled())
            throw ImportCancelled();
        auto moving = kit::runInWorker([staging, root, metas] {
            for (const QString& name : entryNames(staging)) {
                const QString destination = root + QLatin1Char('/') + name;
                try {
                    kit::renameNoReplace(staging + QLatin1Char('/') + name, destination);
                } catch (const kit::FileSystemException& error) {
                    if (isClash(error))
                        throw LibraryException(&L::msgImportNameTaken, destination);
                    throw;
                }
            }
            if (::rmdir(QFile::encodeName(staging).constData()) != 0)
                kit::FileSystemException::throwErrno(QStringLiteral("Cannot delete folder"), staging);
            LibraryStore::create(root, QFileInfo(root).fileName()).writePageMetas(metas, false);
            // The imported files and their records, all written unflushed.
            kit::flushFileSystem(LibraryStore::metaDir(root));
            return true;
        });
        co_await std::move(moving);
    } catch (...) {
        removeStaging(staging);
        failure = std::current_exception();
    }
    if (!options.appDataDir.isEmpty())
        forgetUnfinishedImport(options.appDataDir, staging);
    if (failure)
        std::rethrow_exception(failure);
    co_return report;
}

QCoro::Task<ImportReport> importIntoLibrary(ImportPlan plan, Library& library, QString folderName,
                                            ImportProgress progress, std::shared_ptr<const ImportToken> token,
                                            ImportWriterOptions options)
{
    const LibraryStore store = library.store();
    if (store.info().formatVersion() > 1)
        throw LibraryException(&L::msgLibraryReadOnly);
    checkPaths(plan);
    const WriteFile write = options.writeFile ? options.writeFile : WriteFile(writeFileDirect);
    const Timestamp now = store.now();
    const QString root = store.root();
    // The metadata folder, its "local" and the staging folder are real folders of the library, never a link
    // that would have the import written elsewhere.
    const QString stagingPath = QStringLiteral(".velumo/local/") + QLatin1String(kLibraryStagingPrefix) + newUuidV7(now);
    makeRealFolders(root, stagingPath);
    const QString staging = root + QLatin1Char('/') + stagingPath;
    const QString recordList = staging + QLatin1String(kImportRecordsSuffix);

    ImportReport report{plan, QString(), plan.notes};
    QString name;
    QList<PageMeta> placed;
    bool recorded = false;
    try {
        auto writing = writeTree(plan, staging, report.notes, now, progress, *token, write);
        const QList<PageMeta> metas = co_await std::move(writing);
        if (token->cancelled())
            throw ImportCancelled();
        // The pages' records are written before the folder moves into the library, and the library takes them
        // with the move, nothing waiting in between: whatever scans the new folder first (the watcher) finds
        // every page's record and never makes a second.
        const QString wanted = sanitizeName(folderName);
        for (int attempt = 0;; ++attempt) {
            name = uniqueName(root, wanted);
            // Tens of thousands of records: moved below the folder in a worker.
            auto placing = kit::runInWorker([metas, name] {
                QList<PageMeta> moved;
                moved.reserve(metas.size());
                for (const PageMeta& meta : metas)
                    moved.append(meta.copyWith({.path = name + QLatin1Char('/') + meta.path()}));
                return moved;
            });
            placed = co_await std::move(placing);
            recorded = true;
            // The records' ids are listed first: should the process end before the move, they go with the staging
            // folder at the next opening.
            auto recording = kit::runInWorker([store, placed, root, recordList] {
                kit::writeFileAtomicWithin(root, recordList, idsOf(placed).join(QLatin1Char('\n')).toUtf8());
                store.writePageMetas(placed, false);
                return true;
            });
            co_await std::move(recording);
            if (options.beforeMove)
                options.beforeMove();
            // Tens of thousands of records: taken into a copy of the library in a worker, which the library takes
            // over right after the move unless it changed meanwhile.
            const quint64 base = library.revision();
            auto lent = std::make_shared<Library>(library);
            auto taking = kit::runInWorker([lent, placed] {
                Library taken = std::move(*lent);
                taken.takeMetaChanges(placed);
                return taken;
            });
            Library taken = co_await std::move(taking);
            try {
                kit::renameNoReplace(staging, root + QLatin1Char('/') + name);
                // The records are the pages' now.
                ::unlink(QFile::encodeName(recordList).constData());
                if (!library.takeOver(std::move(taken), base))
                    library.takeMetaChanges(placed);
                break;
            } catch (const kit::FileSystemException& error) {
                // Something took the name since it was chosen: the next free one, the records written again
                // (under the same ids).
                if (!isClash(error) || attempt >= 100)
                    throw;
            }
        }
    } catch (...) {
        // The records first: a staging folder left alone is removed at the next opening.
        if (recorded)
            removeRecords(store, placed, recordList);
        removeStaging(staging);
        throw;
    }
    report.location = root + QLatin1Char('/') + name;
    // Only the new folder is scanned (by a worker, which then flushes the files and records written unflushed);
    // the records are in the library already.
    auto scanning = kit::runInWorker([root, before = library.files(), name] {
        ScannedParts parts = scanParts(root, before, {}, {name});
        kit::flushFileSystem(LibraryStore::metaDir(root));
        return parts;
    });
    const ScannedParts parts = co_await std::move(scanning);
    auto preparing = preparePartsInBackground(library, parts);
    PreparedParts prepared = co_await std::move(preparing);
    library.applyParts(std::move(prepared));
    co_return report;
}

} // namespace velumo
