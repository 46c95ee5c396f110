#pragma once
// The library's own trash: .velumo/trash/<id>/ holds entry.json (the item's former path, whether it is a
// folder, the deletion time and the metadata of the pages deleted with it) and the trashed item under its
// own name. An item that is itself named "entry.json" lies one level down, in the sub-folder "item", so
// that it never takes the place of the description file.
//
// Everything is synchronous, runs on the caller's thread and reads the disk at each call; failures of the
// file system throw kit::FileSystemException.

#include "domain/library_model.h"
#include "domain/timestamp.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velumo {

// A page file inside a trashed folder.
struct TrashedPage {
    // Relative to the trashed folder, "/"-separated.
    QString path;
    // The file's modification time.
    Timestamp modified;

    bool operator==(const TrashedPage&) const = default;
};

// One readable trash entry.
class TrashItem {
public:
    TrashItem(QString id, QString dir, QString path, bool folder, Timestamp deletedAt, QList<PageMeta> metas);

    const QString& id() const { return m_id; }
    // Absolute path of the entry folder.
    const QString& dir() const { return m_dir; }
    // The library-relative path the item had when it was deleted.
    const QString& path() const { return m_path; }
    bool folder() const { return m_folder; }
    Timestamp deletedAt() const { return m_deletedAt; }
    // The metadata of the pages deleted with the item, in the library's order.
    const QList<PageMeta>& metas() const { return m_metas; }

    // Absolute path of the trashed item inside the entry folder.
    QString content() const;
    // The last segment of the path; for a page without its last extension ("archive.tar.gz" -> "archive.tar").
    QString name() const;
    // The folder the item was deleted from; empty for an item of the library root.
    QString parent() const;
    // For a folder entry: the page files inside the trashed folder, relative to it, hidden ones left out,
    // sorted by UTF-16 code units. Empty for a page entry or a folder that is gone.
    QStringList pages() const;
    // The same pages with their files' modification times, from the same listing.
    QList<TrashedPage> pageFiles() const;
    // Absolute path of a file inside the trashed content (`content` itself for the empty text). Throws
    // kit::FileSystemException for a path that is not a valid relative path, so nothing outside the entry
    // is ever named.
    QString fileOf(const QString& relative = {}) const;

private:
    QString m_id;
    QString m_dir;
    QString m_path;
    bool m_folder;
    Timestamp m_deletedAt;
    QList<PageMeta> m_metas;
};

class LibraryTrash {
public:
    explicit LibraryTrash(QString root, Clock clock = {});

    const QString& root() const { return m_root; }
    // Absolute path of .velumo/trash.
    QString dir() const;

    // Moves the page file or folder at the library-relative `path` into a new entry and answers it. When the
    // move fails the new entry is deleted again and the failure passes on; the item stays where it was.
    TrashItem add(const QString& path, bool folder, const QList<PageMeta>& metas) const;
    // The readable entries, newest first; unreadable entry folders are left out and stay on disk.
    QList<TrashItem> items() const;
    // A mark of the entries there are: the names and change times of the entry folders (empty without a trash
    // folder). It changes whenever an entry is added, put back or discarded, so a list read when the mark was
    // the same is still the list.
    QByteArray mark() const;
    // Deletes the entry folder with everything in it.
    void discard(const TrashItem& item) const;

private:
    std::optional<TrashItem> _read(const QString& entryDir) const;

    QString m_root;
    Clock m_clock;
};

} // namespace velumo
