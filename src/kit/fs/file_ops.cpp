#include "kit/fs/file_ops.h"

#include "kit/fs/file_ops_p.h"
#include "kit/fs/fs_error.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo::kit {

namespace {

// Deletes the entries of an open folder and the folder itself, relative to `parentFd`.
void removeAt(int parentFd, const char* name, const QString& path)
{
    struct stat info;
    if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        FileSystemException::throwErrno(QStringLiteral("Cannot read file status"), path);
    }
    if (S_ISDIR(info.st_mode)) {
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            FileSystemException::throwErrno(QStringLiteral("Cannot open folder"), path);
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            FileSystemException::throwErrno(QStringLiteral("Cannot open folder"), path);
        }
        try {
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray child(entry->d_name);
                if (child == "." || child == "..")
                    continue;
                removeAt(::dirfd(dir), entry->d_name, path + QLatin1Char('/') + QFile::decodeName(child));
            }
        } catch (...) {
            ::closedir(dir);
            throw;
        }
        ::closedir(dir);
        if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
            FileSystemException::throwErrno(QStringLiteral("Cannot delete folder"), path);
        return;
    }
    if (::unlinkat(parentFd, name, 0) != 0 && errno != ENOENT)
        FileSystemException::throwErrno(QStringLiteral("Cannot delete file"), path);
}

} // namespace

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            FileSystemException::throwErrno(QStringLiteral("Cannot write file"), path);
        }
        data += written;
        left -= written;
    }
}

namespace detail {
RenameAt2 renameAt2 = ::renameat2;
} // namespace detail

namespace {

// What renameat2 answers where the file system has no RENAME_NOREPLACE.
bool isNoReplaceUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// What link answers where the file system has no hard links.
bool isLinkUnsupported(int error)
{
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK;
}

// The no-replace rename without RENAME_NOREPLACE. A file (or a link, which link() does not follow) gets a
// second name, which link() only makes where nothing is, and loses its first one. A folder, or a file where
// hard links are refused, is checked for a free target and renamed: another program could still take the
// name between the two steps.
void renameNoReplaceFallback(const QString& from, const QString& to, const QByteArray& source, const QByteArray& target)
{
    const QString what = QStringLiteral("Cannot rename ") + from;
    struct stat info;
    if (::lstat(source.constData(), &info) != 0)
        FileSystemException::throwErrno(what, from);
    if (!S_ISDIR(info.st_mode)) {
        if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) == 0) {
            if (::unlink(source.constData()) != 0) {
                const int error = errno;
                ::unlink(target.constData());
                errno = error;
                FileSystemException::throwErrno(what, to);
            }
            return;
        }
        if (!isLinkUnsupported(errno))
            FileSystemException::throwErrno(what, to);
    }
    if (::lstat(target.constData(), &info) == 0) {
        errno = EEXIST;
        FileSystemException::throwErrno(what, to);
    }
    if (errno != ENOENT || ::rename(source.constData(), target.constData()) != 0)
        FileSystemException::throwErrno(what, to);
}

} // namespace

void renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (detail::renameAt2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (!isNoReplaceUnsupported(errno))
        FileSystemException::throwErrno(QStringLiteral("Cannot rename ") + from, to);
    renameNoReplaceFallback(from, to, source, target);
}

void removeTree(const QString& path)
{
    removeAt(AT_FDCWD, QFile::encodeName(path).constData(), path);
}

void removeTreeAt(int folderFd, const QByteArray& name, const QString& path)
{
    removeAt(folderFd, name.constData(), path);
}

bool existsNoFollow(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isSameFile(const QString& a, const QString& b)
{
    struct stat first, second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace velumo::kit
