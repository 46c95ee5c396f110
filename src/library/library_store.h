#pragma once
// An opened library folder and its metadata folder ".velumo":
//   library.json         the LibraryInfo, written once by create()
//   pages/<id>.json      one PageMeta per page
//   views/               saved views
//   trash/               the library's own trash
//   folder-colors.json   folder colours (FolderColorStore)
//   local/               staging folders of an import
//
// Every operation is synchronous and runs on the caller's thread; a store holds no state beyond what open()
// or create() read, and copies of it are independent. A library whose format version is above 1 opens
// read-only: every write through the store fails before touching the disk.

#include "domain/library_model.h"
#include "domain/timestamp.h"
#include "l10n/failure.h"
#include "library/snapshot.h"

#include <QMap>
#include <atomic>
#include <functional>
#include <memory>

namespace velumo::kit {
class ListedFolder;
}

namespace velumo {

// The failure of opening, creating, locking or writing a library.
VELUMO_FAILURE(LibraryException);

// Metadata file name -> the text form of the failure that kept it out ("FormatError: …").
using MetaErrors = QMap<QString, QString>;

class LibraryStore {
public:
    // R/.velumo for a root R, without touching the disk.
    static QString metaDir(const QString& root);
    // True when R/.velumo/library.json exists as a file.
    static bool isLibrary(const QString& root);
    // True when R/.velumo is there as anything but a real folder (a link, even to a folder, or a file): nothing
    // of a library may be made or written through it.
    static bool isMetaDirBlocked(const QString& root);

    // The store of an existing library. Throws LibraryException when library.json is missing, is not JSON,
    // is not an object or fails validation; a file-system failure of reading it (no permission, not UTF-8)
    // passes on as kit::FileSystemException. `clock` defaults to the current UTC time.
    static LibraryStore open(const QString& root, Clock clock = {});
    // Turns an existing folder into a library named `name` (library.json, pages/ and views/), its folders made
    // as real folders (makeRealFolders). Throws LibraryException when the folder is missing or already a
    // library, or when a link or a file stands where one of those folders must be.
    static LibraryStore create(const QString& root, const QString& name);

    // The absolute root with symbolic links resolved.
    const QString& root() const { return m_root; }
    const LibraryInfo& info() const { return m_info; }
    const Clock& clock() const { return m_clock; }
    Timestamp now() const { return m_clock(); }

    // Every readable page metadata file, in the folder's listing order. An unreadable or invalid file is left
    // out and reported in `errors` under its file name; this never fails for a single file.
    QList<PageMeta> readAllPageMetas(MetaErrors& errors) const;
    // The same, handed on one by one: `expect` first gets the number of metadata files, then `take` each
    // record in the listing's order, both on this thread. A record whose path and content hash are those of
    // an entry of the snapshot in `texts` (when given; it may be set while the files are read, records decoded
    // before keep their own) takes that entry's texts, so that they are held once.
    void readAllPageMetas(MetaErrors& errors, const std::atomic<const Snapshot*>* texts,
                          const std::function<void(qsizetype count)>& expect,
                          const std::function<void(PageMeta&& meta)>& take) const;
    // True when R/.velumo/pages is there as anything but a real folder (a link, even to a folder, or a file).
    // Its records are then neither read (the listing refuses it) nor written (the four functions below write
    // and delete nothing): the library keeps its records in memory and works from its page files.
    bool pagesFolderRefused() const;
    // Writes the page's metadata file atomically; `durable` flushes it to the disk before the rename.
    void writePageMeta(const PageMeta& meta, bool durable = true) const;
    // Deletes the page's metadata file if it exists.
    void deletePageMeta(const QString& id) const;
    // Writes many pages' metadata files as writePageMeta(meta, durable) would, on the thread pool (new files
    // through kit::FolderWriter), flushing the file system once at the end when `durable`. Blocks: for a
    // worker. A failure passes on after the other writes have ended.
    void writePageMetas(const QList<PageMeta>& metas, bool durable = true) const;
    // Deletes the metadata files of these pages where they exist, on the thread pool. Blocks: for a worker.
    void deletePageMetas(const QStringList& ids) const;

    // The bytes of library.json and of page metadata files: two-space JSON and one final line feed.
    static QByteArray encode(const kit::Json& map);
    // R/.velumo/pages/<id>.json.
    QString pageFile(const QString& id) const;
    // R/.velumo/pages, and a page's file name in it.
    QString pagesFolder() const;
    // The pages folder listed without status and kept open; null when it does not exist. Throws
    // FileSystemException when it cannot be listed.
    std::unique_ptr<kit::ListedFolder> listPagesFolder() const;
    static QString pageFileName(const QString& id);
    // Throws LibraryException for a library whose format version is above 1.
    void checkWritable() const;

private:
    LibraryStore(QString root, LibraryInfo info, Clock clock);

    QString m_root;
    LibraryInfo m_info;
    Clock m_clock;
};

// The failure of a link or a file where a real folder of a library must be: LibraryException
// msgNotAFolder with its path.
LibraryException notAFolderFailure(const QString& path);

// Makes the folder `relative` below `root` with its missing ancestors, each a real folder made or found
// relative to its parent (kit::FolderMaker), never through a link: a link or a file in the way fails with
// notAFolderFailure naming it; other failures are kit::FileSystemException.
void makeRealFolders(const QString& root, const QString& relative);

// The page metadata files of an already listed pages folder, read and handed on as
// LibraryStore::readAllPageMetas does (which lists the folder with listPagesFolder and calls this).
void readListedPageMetas(const kit::ListedFolder& folder, MetaErrors& errors, const std::atomic<const Snapshot*>* texts,
                         const std::function<void(qsizetype count)>& expect,
                         const std::function<void(PageMeta&& meta)>& take);

} // namespace velumo
