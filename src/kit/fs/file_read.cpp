#include "kit/fs/file_read.h"

#include "kit/fs/fs_error.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo::kit {

QByteArray readRegularFile(const QString& path)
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

    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            FileSystemException::throwErrno(QStringLiteral("Cannot read file"), path);
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(got));
    }
    return bytes;
}

} // namespace velumo::kit
