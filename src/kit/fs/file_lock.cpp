/*
 * Ties an exclusive flock lock to the lifetime of a FileLock: tryAcquire returns the owning
 * object, and release or the destructor gives the lock up.
 */
#include "kit/fs/file_lock.h"

#include "kit/fs/fs_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velumo::kit {

std::unique_ptr<FileLock> FileLock::tryAcquire(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        throw FileSystemException(QStringLiteral("Cannot create folder"), folder);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot open lock file"), path);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        // Closing may change errno, which both the check for a held lock and the exception still
        // need.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        errno = error;
        FileSystemException::throwErrno(QStringLiteral("Cannot lock file"), path);
    }
    return std::unique_ptr<FileLock>(new FileLock(path, fd));
}

FileLock::~FileLock()
{
    release();
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    // Marks the lock as released, so the destructor does not close a descriptor number that may
    // since have been reused.
    m_fd = -1;
}

} // namespace velumo::kit
