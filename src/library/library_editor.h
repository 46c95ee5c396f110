#pragma once
// Every change the main window makes to the pages and folders of an open library: creating, writing,
// moving, renaming, converting and deleting pages; creating, moving, renaming and deleting folders;
// restoring trash entries and emptying the trash into the system trash.
//
// After a change on disk each operation rescans exactly the folders it touched (writePage takes the entry of
// the file it wrote instead), lets the library reconcile its page metadata with the new snapshot and emits
// one `event` (none where nothing moved, and none for createFolder and emptyRecycleBin). Events are queued: listeners get them after the operation returned.
// The metadata files an operation writes or deletes are taken into the library as they are (takeMetaChanges),
// not read again with all the others.
//
// Paths are library-relative, "/"-separated, the empty text being the root. No operation writes through a
// symbolic link or outside the root: a folder with a linked component counts as invalid, and renames never
// replace an existing file or folder (only a change of letter case of the same entry goes ahead).
//
// Runs on the UI thread only. The file work of the synchronous operations is synchronous; deleteFolder,
// restore and emptyRecycleBin leave the bulk of theirs (the trash entries, the pages' metadata files, the scan
// of the restored folder) to a worker and await it, so a folder of many pages does not hold the event loop. Synchronous
// operations throw EditException (the checks), kit::FileSystemException (the file system) or LibraryException
// (metadata writes); the asynchronous ones report the same through their task, emptyRecycleBin also
// TrashException. The caller keeps the library and the editor alive until an asynchronous one has finished.

#include "library/library.h"
#include "library/library_trash.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

namespace velumo {

class SystemTrash;

// The failure of an editing operation.
VELUMO_FAILURE(EditException);

// writePage found the page file no longer holding the version its writer expected: another program changed,
// replaced or deleted it since. Nothing was written. The message is the page's path; foundHash is the hash of
// the bytes there now, empty when the file is gone.
class PageChangedOutside : public kit::Exception {
public:
    PageChangedOutside(const QString& path, QString foundHash) : kit::Exception(path), m_foundHash(std::move(foundHash)) {}
    QString typeName() const override { return QStringLiteral("PageChangedOutside"); }
    const QString& foundHash() const { return m_foundHash; }

private:
    QString m_foundHash;
};

// A name typed by the user made safe as a file or folder name: blanks trimmed, path and reserved characters
// and control characters replaced by "-", leading dots replaced by "-", "未命名" when nothing is left.
QString sanitizeName(const QString& name);

class LibraryEditor : public QObject {
    Q_OBJECT

public:
    // `library` and `systemTrash` are owned by the caller and outlive the editor.
    LibraryEditor(Library& library, const SystemTrash& systemTrash, QObject* parent = nullptr);

    // The library's own trash.
    const LibraryTrash& recycleBin();

    PageMeta createPage(const QString& folder, const QString& title, const QString& text);
    QString createFolder(const QString& parent, const QString& name);
    // Replaces the page's file with `bytes` and answers their hashBytes, the content hash the library now
    // holds for the file (the file just written is not read back to hash it). With `expectedHash`, the file
    // is replaced only while it still holds the bytes of that hash, checked right before the write: the size
    // and time of the library's entry of that hash vouch for it, else the file is read and hashed. A file
    // holding other bytes, or gone, throws PageChangedOutside and is left as it is.
    QString writePage(const QString& id, const QByteArray& bytes, const std::optional<QString>& expectedHash = {});
    PageMeta movePage(const QString& id, const QString& targetFolder);
    PageMeta renamePage(const QString& id, const QString& newName);
    PageMeta convertPage(const QString& id);
    QCoro::Task<> deletePage(QString id);
    QCoro::Task<> deleteFolder(QString folder);
    QString moveFolder(const QString& folder, const QString& targetFolder);
    QString renameFolder(const QString& folder, const QString& newName);
    QCoro::Task<QString> restore(TrashItem item);
    // Hands the content of every entry, newest first, to the system trash and deletes the entry. Stops at
    // the first TrashException: the entries before it are gone, that one and the later ones stay.
    QCoro::Task<> emptyRecycleBin();

    // Closes the event stream: no event is delivered afterwards.
    void dispose();

Q_SIGNALS:
    void event(const velumo::LibraryEvent& event);

private:
    QString _root() const;
    QString _abs(const QString& path) const;
    // The folder below which writing the page file at `path` may make folders: the parent of the page's own
    // folder (the root for a page of the root), so that a page's folder deleted meanwhile is made again but
    // never the root or a folder above it, which have gone away with a moved or renamed library.
    QString _pageWriteWithin(const QString& path) const;
    bool _exists(const QString& path) const;
    // Throws PageChangedOutside unless the page file at `path` holds the bytes of `hash`.
    void _checkHolds(const QString& path, const QString& hash) const;
    void _checkWritable() const;
    void _checkFolder(const QString& folder) const;
    void _checkNoLinks(const QString& folder) const;
    PageMeta _page(const QString& id) const;
    QString _uniqueBase(const QString& folder, const QString& base, const std::optional<QString>& except) const;
    PageMeta _movePage(const PageMeta& meta, const QString& newPath);
    QString _moveFolder(const QString& folder, const QString& newPath);
    void _rename(const QString& from, const QString& to) const;
    // Rescans the folders and applies the result.
    void _apply(const QStringList& dirs, const QStringList& trees);
    // Applies scanned folders (by a worker, maybe) to the library's current snapshot and queues the event of
    // the change.
    void _applyScanned(const ScannedParts& parts);

    Library& m_library;
    const SystemTrash& m_systemTrash;
    std::optional<LibraryTrash> m_recycleBin;
    bool m_disposed = false;
};

} // namespace velumo

Q_DECLARE_METATYPE(velumo::LibraryEvent)
