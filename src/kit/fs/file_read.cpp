#include "kit/fs/file_read.h"

#include "kit/fs/fs_error.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velumo::kit {

void readRegularFileInChunks(const QString& path, qsizetype maxChunk,
                             const std::function<void(const char* data, qsizetype size)>& consume)
{
    // O_NONBLOCK keeps a FIFO that replaced the file from blocking the open; it is refused just below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot open file"), path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info;
    if (::fstat(fd, &info) != 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot read file status"), path);
    if (!S_ISREG(info.st_mode))
        throw FileSystemException(QStringLiteral("Not a regular file"), path);

    // Small files (most pages) are read in one call into a buffer of their size; one more byte sees the end.
    const qsizetype chunk = std::clamp<qsizetype>(static_cast<qsizetype>(info.st_size) + 1, 4096,
                                                  std::max<qsizetype>(maxChunk, 4096));
    std::vector<char> buffer(static_cast<size_t>(chunk));
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), static_cast<size_t>(chunk));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            FileSystemException::throwErrno(QStringLiteral("Cannot read file"), path);
        }
        if (got == 0)
            break;
        consume(buffer.data(), static_cast<qsizetype>(got));
    }
}

QByteArray readRegularFile(const QString& path)
{
    QByteArray bytes;
    readRegularFileInChunks(path, 1024 * 1024, [&bytes](const char* data, qsizetype size) { bytes.append(data, size); });
    return bytes;
}

} // namespace velumo::kit
