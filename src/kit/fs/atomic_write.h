#pragma once
// The one routine that writes the application's data files and page files.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>

namespace velumo::kit {

// Writes a whole file so that readers see either the old or the new content: the bytes go to a hidden
// temporary sibling (".<name>.tmp-<random base 36>", created exclusively without following links), which
// takes the destination's permission bits, is flushed to the disk when `flush` is true, and is renamed over
// `path`. Missing parent folders are created. On failure the temporary file is removed, the destination
// keeps its old content, and FileSystemException is thrown. The containing folder is not flushed.
// `written`, when given, receives the file's size and modification time as the write left them.
struct WrittenStamp {
    qint64 size = 0;
    // st_mtim in microseconds.
    qint64 modifiedMicros = 0;
};
void writeFileAtomic(const QString& path, const QByteArray& bytes, bool flush = true, WrittenStamp* written = nullptr);

// writeFileAtomic for a file below the existing folder `within` (absolute, `path` lying in it or below it):
// missing folders are made only below `within`, never `within` itself nor any folder above it. The files of a
// library are written within its root (a page file within its folder's parent), so that a library moved,
// renamed or deleted meanwhile is never made again at its old place: the write fails with ENOENT instead.
void writeFileAtomicWithin(const QString& within, const QString& path, const QByteArray& bytes, bool flush = true,
                           WrittenStamp* written = nullptr);

// Creates the new file `path` holding `bytes`, never replacing what is there (a link included): the bytes
// go to a temporary sibling as above, flushed, which is then renamed to `path` without replacing
// (renameNoReplace). Missing folders are made only below the existing folder `within`, as
// writeFileAtomicWithin does. On failure, a full disk included, nothing is left behind, and
// FileSystemException is thrown (EEXIST when `path` is taken).
void writeNewFileAtomicWithin(const QString& within, const QString& path, const QByteArray& bytes);

// Makes the folder `folder` (absolute) with those of its ancestors that are missing below the existing folder
// `within`, one mkdir a segment: a folder already there is taken as it is, and when `within` itself is gone
// nothing is made and FileSystemException (ENOENT) is thrown. `folder` equal to `within` makes nothing.
void makeFoldersWithin(const QString& within, const QString& folder);

// Writes files into one folder, each as writeFileAtomic(folder + "/" + name, bytes, false) would: a reader
// sees either no file or all of it under its name, a file already there is replaced whole, nothing is
// flushed, and a failure throws what writeFileAtomic throws and leaves nothing behind. Made for many new
// files (a library's first opening writes one per page): the folder is created and opened once, and each
// file is written unnamed (O_TMPFILE) and then linked under its name, one change of the folder per file
// and nothing left by a process that dies half-way. A name that is taken meanwhile, and every file once
// the file system refuses unnamed files, goes through writeFileAtomic. Safe to use from many threads at once.
class FolderWriter {
public:
    // `within`, when not empty, is an existing folder that holds `folder`: only the folders below it are made,
    // as makeFoldersWithin does.
    explicit FolderWriter(QString folder, QString within = {});
    ~FolderWriter();
    FolderWriter(const FolderWriter&) = delete;
    FolderWriter& operator=(const FolderWriter&) = delete;

    // `name` is one path segment.
    void write(const QString& name, const QByteArray& bytes);

private:
    // Writes unnamed and links; false when the file must go through writeFileAtomic instead.
    bool writeUnnamed(const QString& name, const QByteArray& bytes);

    QString m_folder;
    QString m_within;
    std::once_flag m_opened;
    int m_fd = -1;
    std::atomic<bool> m_unnamed = true;
};

// The bytes a temporary sibling's name adds to its destination's name (".", ".tmp-" and at most 7
// characters): writeFileAtomic cannot write a file whose name is longer than 255 bytes less these.
inline constexpr qsizetype kTemporarySiblingExtraBytes = 13;

// Flushes to the disk everything written to the file system that holds `path` (syncfs): files written
// unflushed, many at a time, are then durable with one call. Throws FileSystemException.
void flushFileSystem(const QString& path);

// True when `fileName` (one path segment, in the file system's bytes) has the form of the temporary
// siblings above: "." + the destination's name + ".tmp-" + 1 to 7 characters of 0-9 and a-z. The
// destination's name is then stored in `destination` when given.
bool isTemporarySiblingName(const QByteArray& fileName, QByteArray* destination = nullptr);

} // namespace velumo::kit
