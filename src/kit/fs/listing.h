#pragma once
// Folder listings that never follow symbolic links: every entry is typed by lstat, a link is reported as a
// link and never entered, and a sub-folder that cannot be listed is reported instead of failing the listing.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

namespace velumo::kit {

struct FsEntry {
    enum class Type { file, folder, link, other };

    // Relative to the base folder of the listing, "/"-separated, in the file system's own bytes (a name
    // need not be valid UTF-8).
    QByteArray path;
    Type type = Type::other;
    // lstat's size in bytes and modification time in microseconds since the epoch (st_mtim).
    qint64 size = 0;
    qint64 modifiedMicros = 0;
    // For a folder that was to be listed but could not be opened or read: the errno. Entries below it are
    // missing (or incomplete) from the listing.
    int listError = 0;

    // The last segment of `path`.
    QByteArray name() const;
};

struct ListOptions {
    // List every level below the folder, or only its own entries.
    bool recursive = true;
    // Asked before entering a folder (recursive listings only); false keeps the folder's entry but skips
    // what is below it. Unset: every folder is entered.
    std::function<bool(const FsEntry& folder)> descend;
    // False: each entry's type is taken from the folder listing where the file system gives it there (lstat
    // only where it does not), and its size and time stay 0. Saves one lstat per entry.
    bool status = true;
};

// Lists the folder `sub` (relative, "/"-separated; empty for `base` itself) of `base`, depth first: each
// entry is followed at once by what lies below it. `sub` is reached segment by segment without following a
// link. Throws FileSystemException (with its errno) when `base`/`sub` cannot be opened as a folder: ENOENT
// when it does not exist, ENOTDIR when it is a file or a symbolic link.
QVector<FsEntry> listTree(const QString& base, const QByteArray& sub, const ListOptions& options = {});

// One folder's own entries, listed as listTree lists `base` without recursion, with the folder kept open so
// that its entries can be opened by name relative to it (openat) for as long as the listing lives: no path
// is looked up again per entry, and a folder renamed meanwhile is still the one listed.
class ListedFolder {
public:
    // Opens `folder` without following a link and lists it. Throws as listTree does.
    explicit ListedFolder(const QString& folder, const ListOptions& options = {});
    ~ListedFolder();
    ListedFolder(const ListedFolder&) = delete;
    ListedFolder& operator=(const ListedFolder&) = delete;

    const QString& path() const { return m_path; }
    // The folder's descriptor, for openat and fstatat.
    int fd() const { return m_fd; }
    const QVector<FsEntry>& entries() const { return m_entries; }

private:
    QString m_path;
    int m_fd = -1;
    QVector<FsEntry> m_entries;
};

// True for the errno of a folder that is not there as a folder (missing, a file, or a symbolic link), as
// opposed to one that exists but cannot be read.
bool isMissingFolderError(int osError);

} // namespace velumo::kit
