#include "kit/fs/atomic_write.h"

#include "kit/fs/file_ops.h"
#include "kit/fs/file_ops_p.h"
#include "kit/fs/fs_error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo::kit {

namespace {

QString temporarySibling(const QString& path)
{
    const QFileInfo info(path);
    const quint32 random = QRandomGenerator::global()->generate();
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp-")
           + QString::number(random, 36);
}

// Opens a new temporary sibling exclusively; a name that exists already is replaced by another. Answers -1
// with errno set when it cannot.
int openTemporary(const QString& path, QString& temporary)
{
    for (int attempt = 0;; ++attempt) {
        temporary = temporarySibling(path);
        const int fd = ::open(QFile::encodeName(temporary).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST || attempt >= 16)
            return fd;
    }
}

// The folders a write may make on the way to its file: all that are missing, or (with `within`) only those below
// that folder.
struct FolderRule {
    const QString* within = nullptr;
};

// Opens a new temporary sibling of `path`; where its folder is missing, makes the folders the rule allows and
// tries once more.
int createTemporary(const QString& path, QString& temporary, FolderRule rule)
{
    int fd = openTemporary(path, temporary);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const QString folder = QFileInfo(path).path();
        if (rule.within)
            makeFoldersWithin(*rule.within, folder);
        else if (!QDir().mkpath(folder))
            throw FileSystemException(QStringLiteral("Cannot create folder"), folder);
        fd = openTemporary(path, temporary);
    }
    // Named by the file being written: the temporary never came to be.
    if (fd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot create temporary file"), path);
    return fd;
}

// Writes the bytes to a new temporary sibling of `path` (in a folder made as the rule allows when missing),
// closed and flushed when `flush`; a replaced file's permission bits are copied when `keepMode`. Answers the
// temporary's encoded path, and its size and modification time in `written` when given; on failure nothing is
// left and FileSystemException is thrown.
QByteArray writeTemporary(const QString& path, const QByteArray& bytes, bool flush, bool keepMode, FolderRule rule,
                          WrittenStamp* written = nullptr)
{
    QString temporary;
    const int fd = createTemporary(path, temporary, rule);
    const QByteArray encodedTemporary = QFile::encodeName(temporary);
    try {
        // A replaced file keeps its permission bits; a new one gets the default (0644 less the umask).
        struct stat existing;
        if (keepMode && ::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(fd, existing.st_mode & 07777);
        writeAll(fd, bytes, temporary);
        if (flush && ::fsync(fd) != 0)
            FileSystemException::throwErrno(QStringLiteral("Cannot flush file"), temporary);
        // From the file itself: the rename keeps both, and no one else has the file before it.
        struct stat status;
        if (written && ::fstat(fd, &status) == 0)
            *written = {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1'000'000 + status.st_mtim.tv_nsec / 1000};
    } catch (...) {
        ::close(fd);
        ::unlink(encodedTemporary.constData());
        throw;
    }
    // Closed exactly once: a second close could hit a descriptor another thread has opened meanwhile.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(encodedTemporary.constData());
        errno = error;
        FileSystemException::throwErrno(QStringLiteral("Cannot close file"), temporary);
    }
    return encodedTemporary;
}

void replaceWithTemporary(const QByteArray& temporary, const QString& path)
{
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        errno = error;
        FileSystemException::throwErrno(QStringLiteral("Cannot replace file"), path);
    }
}

void placeNewTemporary(const QByteArray& temporary, const QString& path)
{
    try {
        renameNoReplace(QFile::decodeName(temporary), path);
    } catch (const FileSystemException& error) {
        ::unlink(temporary.constData());
        errno = error.osError();
        FileSystemException::throwErrno(QStringLiteral("Cannot create file"), path);
    }
}

} // namespace

void writeFileAtomic(const QString& path, const QByteArray& bytes, bool flush, WrittenStamp* written)
{
    replaceWithTemporary(writeTemporary(path, bytes, flush, true, {}, written), path);
}

void writeFileAtomicWithin(const QString& within, const QString& path, const QByteArray& bytes, bool flush,
                           WrittenStamp* written)
{
    replaceWithTemporary(writeTemporary(path, bytes, flush, true, {&within}, written), path);
}

void writeNewFileAtomicWithin(const QString& within, const QString& path, const QByteArray& bytes)
{
    placeNewTemporary(writeTemporary(path, bytes, true, false, {&within}), path);
}

void makeFoldersWithin(const QString& within, const QString& folder)
{
    if (folder == within)
        return;
    if (!folder.startsWith(within + QLatin1Char('/')))
        throw FileSystemException(QStringLiteral("Not below ") + within, folder, EINVAL);
    QString made = within;
    for (const QString& segment : folder.mid(within.size() + 1).split(QLatin1Char('/'))) {
        made += QLatin1Char('/') + segment;
        if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST)
            FileSystemException::throwErrno(QStringLiteral("Cannot create folder"), made);
    }
}

void flushFileSystem(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot open"), path);
    const int flushed = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (flushed != 0) {
        errno = error;
        FileSystemException::throwErrno(QStringLiteral("Cannot flush"), path);
    }
}

namespace detail {
OpenUnnamed openUnnamed = [](int folderFd) { return ::openat(folderFd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644); };
} // namespace detail

FolderWriter::FolderWriter(QString folder, QString within) : m_folder(std::move(folder)), m_within(std::move(within)) {}

FolderWriter::~FolderWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWriter::write(const QString& name, const QByteArray& bytes)
{
    if (writeUnnamed(name, bytes))
        return;
    if (m_within.isEmpty())
        writeFileAtomic(m_folder + QLatin1Char('/') + name, bytes, false);
    else
        writeFileAtomicWithin(m_within, m_folder + QLatin1Char('/') + name, bytes, false);
}

bool FolderWriter::writeUnnamed(const QString& name, const QByteArray& bytes)
{
    // Opened when the first file is written, so that writing nothing creates no folder.
    std::call_once(m_opened, [this] {
        bool made = true;
        if (m_within.isEmpty()) {
            made = QDir().mkpath(m_folder);
        } else {
            try {
                makeFoldersWithin(m_within, m_folder);
            } catch (const FileSystemException&) {
                made = false; // writeFileAtomicWithin reports it
            }
        }
        if (made)
            m_fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            m_unnamed = false;
    });
    if (!m_unnamed)
        return false;
    const int fd = detail::openUnnamed(m_fd);
    if (fd < 0) {
        m_unnamed = false; // no unnamed files here (or not now): the rest go the other way
        return false;
    }
    const QByteArray encodedName = QFile::encodeName(name);
    bool linked = true;
    try {
        writeAll(fd, bytes, m_folder);
    } catch (const FileSystemException&) {
        linked = false; // writeFileAtomic tries again and reports the failure in its own words
    }
    if (linked) {
        // The file gets its name only once it is whole. A name taken meanwhile is replaced by writeFileAtomic.
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        linked = ::linkat(AT_FDCWD, self, m_fd, encodedName.constData(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked && errno != EEXIST)
            m_unnamed = false;
    }
    if (::close(fd) != 0 && linked) {
        ::unlinkat(m_fd, encodedName.constData(), 0);
        linked = false;
    }
    return linked;
}

bool isTemporarySiblingName(const QByteArray& fileName, QByteArray* destination)
{
    static const QByteArray marker = QByteArrayLiteral(".tmp-");
    const qsizetype at = fileName.lastIndexOf(marker);
    if (!fileName.startsWith('.') || at < 2)
        return false;
    const QByteArray random = fileName.mid(at + marker.size());
    if (random.isEmpty() || random.size() > 7)
        return false;
    for (const char c : random) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    if (destination)
        *destination = fileName.mid(1, at - 1);
    return true;
}

} // namespace velumo::kit
