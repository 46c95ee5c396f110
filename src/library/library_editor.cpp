/*
 * Edits pages and folders in a common sequence: check the arguments and the library's state,
 * change the disk, bring the in-memory library in line, then queue a change notice. Paths stay
 * relative to the root until _abs turns them into absolute ones for a file call. A move writes the
 * page records before it renames the content and puts the old ones back when the rename fails; a
 * delete moves the content away before it drops the records. Code run in a worker gets copies and
 * does not touch m_library, whose record changes are taken in before the scan that relies on them
 * is applied.
 */
#include "library/library_editor.h"

#include "domain/ids.h"
#include "domain/page_format.h"
#include "kit/async/run_in_worker.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "platform/system_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo {

namespace {

QString _join(const QString& folder, const QString& name)
{
    // The root is the empty text, so a name directly in it must not get a leading slash: "" and
    // "a.md" give "a.md", "notes" and "a.md" give "notes/a.md".
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QString lastSegment(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// The extension of a file name with its ".", from the last "." unless that is the first character.
QString extensionOf(const QString& name)
{
    // "a.tar.gz" gives ".gz". ".hidden" has its only dot at 0 and "plain" has none (-1), so both
    // give the empty text.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// Cuts exactly what extensionOf finds, so the two results joined give the name back. Callers rely
// on this to put a number between them.
QString stripExtension(const QString& name)
{
    return name.left(name.size() - extensionOf(name).size());
}

// Looks at the entry itself, not at a link's target, which is how callers recognize links. False
// stands for any lstat failure, not just a missing entry, and leaves `mode` unset.
bool lstatMode(const QString& path, mode_t& mode)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    mode = info.st_mode;
    return true;
}

EditException invalidFolder(const QString& folder)
{
    return EditException(&L::msgInvalidFolderPath, folder);
}

} // namespace

QString sanitizeName(const QString& name)
{
    QString result = kit::trimBlank(name);
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == '/' || u == '\\' || u == ':' || u == '*' || u == '?' || u == '"'
            || u == '<' || u == '>' || u == '|')
            c = QLatin1Char('-');
    }
    // Only the leading run of dots is replaced: "..a.b" becomes "--a.b". "." and ".." therefore
    // cannot come out as names and point at a folder itself or its parent.
    for (QChar& c : result) {
        if (c != QLatin1Char('.'))
            break;
        c = QLatin1Char('-');
    }
    // Replacements keep the length, so the result is empty only when trimming left nothing.
    return result.isEmpty() ? QStringLiteral("未命名") : result;
}

LibraryEditor::LibraryEditor(Library& library, const SystemTrash& systemTrash, QObject* parent)
    : QObject(parent), m_library(library), m_systemTrash(systemTrash)
{
    // Qt needs the type registered to carry the signal's argument through a queued connection.
    qRegisterMetaType<LibraryEvent>();
}

const LibraryTrash& LibraryEditor::recycleBin()
{
    // Made on first use and not reset afterwards, so the returned reference stays good as long as
    // the editor. Workers capture a copy of it instead.
    if (!m_recycleBin)
        m_recycleBin.emplace(_root(), m_library.store().clock());
    return *m_recycleBin;
}

void LibraryEditor::dispose()
{
    // The flag is read when a queued notice is delivered, so notices already waiting at this
    // moment are dropped as well.
    m_disposed = true;
}

QString LibraryEditor::_root() const
{
    return m_library.store().root();
}

QString LibraryEditor::_abs(const QString& path) const
{
    return path.isEmpty() ? _root() : _root() + QLatin1Char('/') + path;
}

QString LibraryEditor::_pageWriteWithin(const QString& path) const
{
    // For "a/b/p.md" the folder is "a/b" and the limit is "a". For "p.md" the folder is empty and
    // the limit is the root itself.
    const QString folder = parentDir(path);
    return _abs(folder.isEmpty() ? folder : parentDir(folder));
}

bool LibraryEditor::_exists(const QString& path) const
{
    // A broken link counts too: a rename must not land on it either.
    return QFileInfo::exists(_abs(path)) || kit::existsNoFollow(_abs(path));
}

void LibraryEditor::_checkHolds(const QString& path, const QString& hash) const
{
    // Another program (another computer on a shared folder) may have written the file a moment ago, before
    // the watcher told the library: its version is never replaced unseen.
    const QString absolute = _abs(path);
    struct stat info;
    if (::lstat(QFile::encodeName(absolute).constData(), &info) != 0) {
        // Gone with the library's folder (moved or renamed away): the write fails and tells that.
        if (errno == ENOENT && kit::existsNoFollow(_root()))
            throw PageChangedOutside(path, QString());
        return; // the write itself tells what is wrong with the place
    }
    // Something other than a regular file, such as a link or a folder, has no bytes to compare
    // here; the write that follows deals with it.
    if (!S_ISREG(info.st_mode))
        return;
    // Nanoseconds are cut to microseconds, the unit of the entry's time: 1700000000 s and
    // 123456789 ns give 1700000000123456.
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1000;
    // Hash, size and time must all agree to skip reading the file. A differing entry proves
    // nothing yet, since a file may have been touched without changing its bytes, so the content
    // is then hashed.
    const auto entry = m_library.files().value(path);
    if (entry && entry->hash == hash && entry->size == qint64(info.st_size) && entry->modified.micros() == modified)
        return;
    QString found;
    try {
        found = hashBytes(kit::readRegularFile(absolute));
    } catch (const kit::FileSystemException& error) {
        // The file can vanish between lstat and this read, so the same test for a missing file is
        // repeated. Other read failures are left to the write.
        if (error.osError() == ENOENT && kit::existsNoFollow(_root()))
            throw PageChangedOutside(path, QString());
        return;
    }
    if (found != hash)
        throw PageChangedOutside(path, found);
}

void LibraryEditor::_checkWritable() const
{
    if (m_library.store().info().formatVersion() > 1)
        throw EditException(&L::msgLibraryReadOnly);
}

void LibraryEditor::_checkNoLinks(const QString& folder) const
{
    if (folder.isEmpty())
        return;
    QString prefix;
    for (const QString& segment : folder.split(QLatin1Char('/'))) {
        // For "a/b/c" this tests "a", "a/b" and "a/b/c" in turn. Testing just the full path would
        // miss a link higher up, because lstat follows the components before the last.
        prefix = _join(prefix, segment);
        mode_t mode;
        // Below a component that cannot be examined there is nothing further to test; whether the
        // folder must exist is decided by the caller.
        if (!lstatMode(_abs(prefix), mode))
            return;
        if (S_ISLNK(mode))
            throw invalidFolder(folder);
    }
}

void LibraryEditor::_checkFolder(const QString& folder) const
{
    // The root is exempt from the path rules because its path is the empty text, but it must still
    // pass the existence test below.
    if (!folder.isEmpty() && (!isValidRelativePath(folder) || isIgnoredPath(folder)))
        throw invalidFolder(folder);
    _checkNoLinks(folder);
    mode_t mode;
    if (!lstatMode(_abs(folder), mode) || !S_ISDIR(mode))
        throw EditException(&L::msgFolderMissing, folder);
}

// Common entry of the page operations: it establishes that the library can be written, that the id
// has a record and that no folder on the way is a link. It does not test that the page's file
// exists.
PageMeta LibraryEditor::_page(const QString& id) const
{
    _checkWritable();
    const auto meta = m_library.pageById(id);
    if (!meta)
        throw EditException(&L::msgPageMissing, id);
    _checkNoLinks(parentDir(meta->path()));
    return *meta;
}

// Finds a base name free in `folder`, ignoring letter case and file extensions. With "Plan.md" and
// "plan 2.txt" present, "Plan" gives "Plan 3". `except` is the path of the entry being renamed,
// whose own name must not count as taken. The answer holds for the moment of listing only, so the
// later write or rename must still refuse to replace.
QString LibraryEditor::_uniqueBase(const QString& folder, const QString& base,
                                   const std::optional<QString>& except) const
{
    QSet<QString> taken;
    const QFileInfo folderInfo(_abs(folder));
    if (folderInfo.isDir()) {
        const QDir dir(_abs(folder));
        const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (except && _join(folder, entry.fileName()) == *except)
                continue;
            // A folder has no extension: "v1.2" occupies the whole of "v1.2", while a file "v1.2"
            // occupies "v1".
            const QString name = entry.isFile() ? stripExtension(entry.fileName()) : entry.fileName();
            taken.insert(name.toLower());
        }
    }
    QString candidate = base;
    // Numbering starts at 2, the unnumbered name counting as the first. The set is finite, so a
    // free number is reached.
    for (int n = 2; taken.contains(candidate.toLower()); ++n)
        candidate = base + QLatin1Char(' ') + QString::number(n);
    return candidate;
}

void LibraryEditor::_rename(const QString& from, const QString& to) const
{
    try {
        kit::renameNoReplace(_abs(from), _abs(to));
    } catch (const kit::FileSystemException& error) {
        // A change of letter case on a case-insensitive volume: both names are the same entry.
        if (error.osError() != EEXIST || !kit::isSameFile(_abs(from), _abs(to)))
            throw;
        // Plain rename would replace an existing target, which is acceptable here because both
        // paths were just found to be the same entry.
        if (::rename(QFile::encodeName(_abs(from)).constData(), QFile::encodeName(_abs(to)).constData()) != 0)
            kit::FileSystemException::throwErrno(QStringLiteral("Cannot rename ") + _abs(from), _abs(to));
    }
}

void LibraryEditor::_apply(const QStringList& dirs, const QStringList& trees)
{
    // The scan's copy of the snapshot is gone before the library changes its own in place.
    const ScannedParts parts = scanParts(_root(), m_library.files(), dirs, trees);
    _applyScanned(parts);
}

void LibraryEditor::_applyScanned(const ScannedParts& parts)
{
    // The library is up to date when this returns; only the notice waits for the event loop.
    LibraryEvent change = m_library.applyParts(parts);
    // With `this` as the context object, Qt discards the queued call if the editor is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this, change = std::move(change)] {
            if (!m_disposed)
                Q_EMIT event(change);
        },
        Qt::QueuedConnection);
}

PageMeta LibraryEditor::createPage(const QString& folder, const QString& title, const QString& text)
{
    _checkWritable();
    _checkFolder(folder);
    // In the folder "notes" the title "a/b" gives "notes/a-b.md", or "notes/a-b 2.md" when
    // "A-B.txt" is there already.
    const QString path = _join(folder, _uniqueBase(folder, sanitizeName(title), std::nullopt) + QStringLiteral(".md"));
    // Through a temporary sibling, so that a failed write (a full disk) leaves no partial page behind.
    kit::writeNewFileAtomicWithin(_pageWriteWithin(path), _abs(path), text.toUtf8());
    _apply({folder}, {});
    // Looked up by path, since no id is known here until the scan has been applied.
    const auto meta = m_library.pageByPath(path);
    if (!meta)
        throw EditException(&L::msgPageMissing, path);
    return *meta;
}

QString LibraryEditor::createFolder(const QString& parent, const QString& name)
{
    _checkWritable();
    _checkFolder(parent);
    const QString base = sanitizeName(name);
    QString path = _join(parent, base);
    // Unlike _uniqueBase this compares full names, so a folder "Plan" may stand beside "Plan.md".
    for (int n = 2; _exists(path); ++n)
        path = _join(parent, base + QLatin1Char(' ') + QString::number(n));
    // mkdir fails if the name was taken after the loop, so an existing entry is not mistaken for
    // the new folder. The process's umask narrows the mode.
    if (::mkdir(QFile::encodeName(_abs(path)).constData(), 0777) != 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot create folder"), _abs(path));
    return path;
}

QString LibraryEditor::writePage(const QString& id, const QByteArray& bytes, const std::optional<QString>& expectedHash)
{
    const PageMeta meta = _page(id);
    if (meta.readOnly())
        throw EditException(&L::msgPageReadOnly, meta.path());
    if (expectedHash)
        _checkHolds(meta.path(), *expectedHash);
    // Hashed by a worker while this thread writes and flushes the file (the worker keeps its own copy of
    // the bytes when the write fails).
    QFuture<QString> hashing = QtConcurrent::run([bytes] { return hashBytes(bytes); });
    kit::WrittenStamp stamp;
    kit::writeFileAtomicWithin(_pageWriteWithin(meta.path()), _abs(meta.path()), bytes, true, &stamp);
    // Waits for the worker if the write finished first.
    const QString hash = hashing.result();
    // The write tells the file's new entry: nothing else is scanned (the watcher follows other programs'
    // changes in the folder).
    ScannedParts written;
    // Size and time come from the write's stamp, so the next _checkHolds with this hash can be
    // settled by the entry without reading the file.
    written.files.insert(meta.path(), {meta.path(), FileKind::page, stamp.size, Timestamp::fromMicros(stamp.modifiedMicros), hash});
    _applyScanned(written);
    return hash;
}

PageMeta LibraryEditor::movePage(const QString& id, const QString& targetFolder)
{
    const PageMeta meta = _page(id);
    _checkFolder(targetFolder);
    const QString name = lastSegment(meta.path());
    // The page's own path is excepted, so moving it to the folder it is in yields the same path
    // and _movePage does nothing. Moving "a/Plan.md" to "b" beside "b/plan.txt" gives "b/Plan
    // 2.md".
    const QString base = _uniqueBase(targetFolder, stripExtension(name), meta.path());
    return _movePage(meta, _join(targetFolder, base + extensionOf(name)));
}

PageMeta LibraryEditor::renamePage(const QString& id, const QString& newName)
{
    const PageMeta meta = _page(id);
    const QString folder = parentDir(meta.path());
    const QString base = _uniqueBase(folder, sanitizeName(newName), meta.path());
    // The old extension is put back, so renaming does not change the page's format.
    return _movePage(meta, _join(folder, base + extensionOf(lastSegment(meta.path()))));
}

// Converts by changing the extension; the file's bytes are not touched. "Plan.txt" becomes
// "Plan.md", or "Plan 2.md" if that name is taken, and a page already ending in ".md" is returned
// unchanged.
PageMeta LibraryEditor::convertPage(const QString& id)
{
    const PageMeta meta = _page(id);
    if (meta.readOnly())
        throw EditException(&L::msgPageReadOnly, meta.path());
    const QString folder = parentDir(meta.path());
    const QString base = _uniqueBase(folder, stripExtension(lastSegment(meta.path())), meta.path());
    return _movePage(meta, _join(folder, base + QStringLiteral(".md")));
}

PageMeta LibraryEditor::_movePage(const PageMeta& meta, const QString& newPath)
{
    if (newPath == meta.path())
        return meta;
    // A name whose extension maps to no format keeps the page's present one.
    const PageFormat format = formatForFileName(lastSegment(newPath)).value_or(meta.format());
    const LibraryStore& store = m_library.store();
    const PageMeta record = meta.copyWith({.path = newPath, .format = format});
    // Written before the rename, so that a scan meeting the file at its new path finds a record
    // for it. If this write throws, the file has not moved.
    store.writePageMeta(record);
    try {
        _rename(meta.path(), newPath);
    } catch (...) {
        store.writePageMeta(meta);
        throw;
    }
    // Must precede _apply: the scan shows the file at the new path, and the library needs the
    // record with that path to match it to the same id.
    m_library.takeMetaChanges({record});
    _apply({parentDir(meta.path()), parentDir(newPath)}, {});
    const auto moved = m_library.pageById(meta.id());
    if (!moved)
        throw EditException(&L::msgPageMissing, meta.id());
    return *moved;
}

QCoro::Task<> LibraryEditor::deletePage(QString id)
{
    _checkWritable();
    const PageMeta meta = _page(id);
    // The trash entry takes the metadata along, which restore later reads from it. If adding
    // fails, the exception leaves the record in place.
    recycleBin().add(meta.path(), false, {meta});
    m_library.store().deletePageMeta(meta.id());
    m_library.takeMetaChanges({}, {meta.id()});
    _apply({parentDir(meta.path())}, {});
    // Nothing is awaited here, but co_return makes this a coroutine, so failures reach the caller
    // through the task.
    co_return;
}

// The path is taken by value because the coroutine still uses it after suspending, when a caller's
// temporary would be gone.
QCoro::Task<> LibraryEditor::deleteFolder(QString folder)
{
    _checkWritable();
    _checkFolder(folder);
    if (folder.isEmpty())
        throw EditException(&L::msgCannotDeleteRoot);
    const QList<PageMeta> pages = m_library.pagesBelow(folder);
    QStringList ids;
    ids.reserve(pages.size());
    for (const PageMeta& meta : pages)
        ids.append(meta.id());
    // The entry (with every page's metadata) and the deletes of the metadata files are written by a worker; the
    // library drops the records only once the folder is gone, so that no scan meanwhile finds its pages
    // without records.
    auto moving = kit::runInWorker([trash = recycleBin(), store = m_library.store(), folder, pages, ids] {
        trash.add(folder, true, pages);
        store.deletePageMetas(ids);
        return true;
    });
    // A failure in the worker is rethrown here, before the library has dropped a record.
    co_await std::move(moving);
    m_library.takeMetaChanges({}, ids);
    // The folder is scanned again by a worker too: taking the records and applying the scan are two turns of
    // the event loop, not one.
    auto scanning = scanPartsInBackground(_root(), m_library.files(), {}, {folder});
    const ScannedParts parts = co_await std::move(scanning);
    _applyScanned(parts);
}

QString LibraryEditor::moveFolder(const QString& folder, const QString& targetFolder)
{
    _checkFolder(targetFolder);
    // The added slash keeps siblings apart: "a/b" lies below "a", "ab" does not.
    if (targetFolder == folder || targetFolder.startsWith(folder + QLatin1Char('/')))
        throw EditException(&L::msgFolderIntoItself, folder, targetFolder);
    return _moveFolder(folder, _join(targetFolder, lastSegment(folder)));
}

QString LibraryEditor::renameFolder(const QString& folder, const QString& newName)
{
    // A slash in the new name becomes "-", so renaming cannot move the folder: "a/b" with "x/y"
    // gives "a/x-y".
    return _moveFolder(folder, _join(parentDir(folder), sanitizeName(newName)));
}

// Shared by moving and renaming. A taken name is refused here rather than numbered as it is for
// pages.
QString LibraryEditor::_moveFolder(const QString& folder, const QString& newPath)
{
    _checkWritable();
    _checkFolder(folder);
    if (folder.isEmpty())
        throw EditException(&L::msgCannotMoveRoot);
    if (newPath == folder)
        return folder;
    // On a case-insensitive volume "Plan" and "plan" are one entry, so the target seems to exist
    // although it is the folder itself. Where they are two folders, isSameFile is false and the
    // name counts as taken.
    const bool sameEntry = newPath.toLower() == folder.toLower() && kit::isSameFile(_abs(folder), _abs(newPath));
    if (_exists(newPath) && !sameEntry)
        throw EditException(&L::msgNameTaken, newPath);

    const LibraryStore& store = m_library.store();
    const QList<PageMeta> pages = m_library.pagesBelow(folder);
    QList<PageMeta> moved;
    // The tail after the old folder is kept: for "a/b" moved to "c/b", "a/b/p.md" becomes "c/b"
    // plus "/p.md".
    for (const PageMeta& meta : pages)
        moved.append(meta.copyWith({.path = newPath + meta.path().mid(folder.size())}));
    store.writePageMetas(moved);
    try {
        _rename(folder, newPath);
    } catch (...) {
        store.writePageMetas(pages);
        throw;
    }
    m_library.takeMetaChanges(moved);
    // Whole trees are scanned, since files at every depth left the old path and appeared under the
    // new one.
    _apply({}, {folder, newPath});
    return newPath;
}

QCoro::Task<QString> LibraryEditor::restore(TrashItem item)
{
    _checkWritable();
    const QString& path = item.path();
    // The path comes from the trash entry and decides where the content lands, so it is checked
    // before anything on disk changes.
    if (!isValidRelativePath(path) || isIgnoredPath(path))
        throw EditException(&L::msgInvalidPath, path);
    if (!kit::existsNoFollow(item.content()))
        throw EditException(&L::msgGoneFromTrash, item.name());

    const QString parent = item.parent();
    try {
        _checkNoLinks(parent);
    } catch (const EditException&) {
        throw EditException(&L::msgInvalidPath, path);
    }
    QString highestMissing;
    bool missing = false;
    // Walks upwards and overwrites the result, so the topmost missing folder remains: for the
    // parent "a/b/c" with only "a" present it ends as "a/b".
    for (QString folder = parent; !folder.isEmpty(); folder = parentDir(folder)) {
        if (!kit::existsNoFollow(_abs(folder))) {
            highestMissing = folder;
            missing = true;
        }
    }
    if (missing)
        kit::makeFoldersWithin(_root(), _abs(parent));

    QString target = path;
    if (_exists(target)) {
        // A file's number goes before its extension and a folder's at the end: "a/Plan.md" becomes
        // "a/Plan 2.md", "v1.2" becomes "v1.2 2".
        const QString ext = item.folder() ? QString() : extensionOf(lastSegment(path));
        const QString stem = path.left(path.size() - ext.size());
        for (int n = 2; _exists(target); ++n)
            target = stem + QLatin1Char(' ') + QString::number(n) + ext;
    }

    // A live page keeps its record. The records put back are made and written by a worker and taken into the
    // library before the content comes back, so that a scan finding the restored files (the watcher's) finds
    // their records too.
    const PageMetas& records = m_library.metas();
    const OrphanTimes orphans = m_library.orphans();
    QSet<QString> live;
    for (const PageMeta& meta : item.metas()) {
        // A record listed among the orphans does not count as live, so the trashed metadata may
        // replace it.
        if (records.contains(meta.id()) && !orphans.contains(meta.id()))
            live.insert(meta.id());
    }
    auto writing = kit::runInWorker([store = m_library.store(), item, target, live] {
        // Refers to the worker's own copy of the item, not to the one in the coroutine.
        const QString& path = item.path();
        QList<PageMeta> restored;
        for (const PageMeta& meta : item.metas()) {
            // Only metadata of the item itself or of what lay below it is put back, for pages not live meanwhile.
            if (live.contains(meta.id()) || (meta.path() != path && !meta.path().startsWith(path + QLatin1Char('/'))))
                continue;
            // With the item "a/b" restored as "a/b 2", "a/b/p.md" becomes "a/b 2/p.md". For a
            // single page the tail is empty and the result is the target itself.
            const QString newPath = target + meta.path().mid(path.size());
            if (isValidRelativePath(newPath))
                restored.append(meta.copyWith({.path = newPath}));
        }
        store.writePageMetas(restored);
        return restored;
    });
    const QList<PageMeta> restored = co_await std::move(writing);
    m_library.takeMetaChanges(restored);
    // The target was chosen before the await and may be taken by now; the rename then fails
    // instead of replacing it, and the trash entry is still there because discard comes after.
    kit::renameNoReplace(item.content(), _abs(target));
    recycleBin().discard(item);

    // The scan covers what appeared: the topmost folder made anew, which contains the target, else
    // the restored folder's tree, else just the folder holding the restored page.
    QStringList dirs, trees;
    if (missing)
        trees << highestMissing;
    else if (item.folder())
        trees << target;
    else
        dirs << parentDir(target);
    auto scanning = scanPartsInBackground(_root(), m_library.files(), dirs, trees);
    const ScannedParts parts = co_await std::move(scanning);
    _applyScanned(parts);
    co_return target;
}

QCoro::Task<> LibraryEditor::emptyRecycleBin()
{
    _checkWritable();
    // The entries (with every trashed page's metadata) are read by a worker.
    auto reading = kit::runInWorker([trash = recycleBin()] { return trash.items(); });
    const QList<TrashItem> items = co_await std::move(reading);
    for (const TrashItem& item : items) {
        const QString content = item.content();
        co_await m_systemTrash.moveToTrash(content);
        // Runs after the content has been handed over, so a failed hand-over leaves the entry
        // whole.
        kit::removeTree(item.dir());
    }
}

} // namespace velumo
