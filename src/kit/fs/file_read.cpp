#include "kit/fs/file_read.h"

#include "kit/fs/folders_below.h"
#include "kit/fs/fs_error.h"

#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velumo::kit {

namespace {

// A regular file open for reading, closed with the object. Opening never follows a link in the last
// segment; O_NONBLOCK keeps a FIFO that replaced the file from blocking the open, and anything but a
// regular file is refused once open.
struct RegularFile {
    int fd = -1;
    struct stat info {};

    explicit RegularFile(const QString& path) : RegularFile(AT_FDCWD, QFile::encodeName(path), path) {}

    // The file `name` of the open folder `folderFd`; `path` names it in failures.
    RegularFile(int folderFd, const QByteArray& name, const QString& path)
    {
        fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            FileSystemException::throwErrno(QStringLiteral("Cannot open file"), path);
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            FileSystemException::throwErrno(QStringLiteral("Cannot read file status"), path);
        }
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            throw FileSystemException(QStringLiteral("Not a regular file"), path);
        }
    }
    ~RegularFile() { ::close(fd); }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
};

// One read() into `into`, retried when interrupted; the number of bytes read (0 at the end).
qsizetype readSome(const QString& path, int fd, char* into, qsizetype size)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, static_cast<size_t>(size));
        if (got >= 0)
            return static_cast<qsizetype>(got);
        if (errno != EINTR)
            FileSystemException::throwErrno(QStringLiteral("Cannot read file"), path);
    }
}

// Hands the bytes of the open file to `consume` as readRegularFileInChunks does.
void readInChunks(const RegularFile& file, const QString& path, qsizetype maxChunk,
                  const std::function<void(const char* data, qsizetype size)>& consume)
{
    // Small files (most pages) are read in one call into a buffer of their size; one more byte sees the end.
    const qsizetype chunk = std::clamp<qsizetype>(static_cast<qsizetype>(file.info.st_size) + 1, 4096,
                                                  std::max<qsizetype>(maxChunk, 4096));
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (;;) {
        const qsizetype got = readSome(path, file.fd, buffer.data(), chunk);
        if (got == 0)
            break;
        consume(buffer.data(), got);
    }
}

} // namespace

void readRegularFileInChunks(const QString& path, qsizetype maxChunk,
                             const std::function<void(const char* data, qsizetype size)>& consume)
{
    readInChunks(RegularFile(path), path, maxChunk, consume);
}

void readRegularFileBelowInChunks(const QString& base, const QString& relative, qsizetype maxChunk,
                                  const std::function<void(const char* data, qsizetype size)>& consume)
{
    const QString path = base + QLatin1Char('/') + relative;
    const QByteArray encoded = QFile::encodeName(relative);
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray name = encoded.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") {
        errno = EINVAL;
        FileSystemException::throwErrno(QStringLiteral("Cannot open file"), path);
    }
    const int folder = openFolderBelow(base, slash < 0 ? QByteArray() : encoded.left(slash));
    const auto closing = qScopeGuard([folder] { ::close(folder); });
    readInChunks(RegularFile(folder, name, path), path, maxChunk, consume);
}

QByteArray readRegularFilePrefix(const QString& path, qsizetype maxBytes)
{
    const RegularFile file(path);
    QByteArray bytes(std::max<qsizetype>(maxBytes, 0), Qt::Uninitialized);
    qsizetype have = 0;
    while (have < bytes.size()) {
        const qsizetype got = readSome(path, file.fd, bytes.data() + have, bytes.size() - have);
        if (got == 0)
            break;
        have += got;
    }
    bytes.truncate(have);
    return bytes;
}

QByteArray readRegularFile(const QString& path)
{
    QByteArray bytes;
    readRegularFileInChunks(path, 1024 * 1024, [&bytes](const char* data, qsizetype size) { bytes.append(data, size); });
    return bytes;
}

} // namespace velumo::kit
