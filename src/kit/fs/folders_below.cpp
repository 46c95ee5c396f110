/*
 * Works on folders below a base one path segment at a time, opening or making each relative to the
 * open descriptor of its parent. openFolderBelow walks down, closes each parent on the way and
 * hands over the last descriptor. FolderMaker keeps the parent of the folder made last open
 * between calls, with its segments in m_open, so that the next call can go on from there.
 */
#include "kit/fs/folders_below.h"

#include "kit/fs/fs_error.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo::kit {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isPlainSegment(const QByteArray& segment)
{
    return !segment.isEmpty() && segment != "." && segment != "..";
}

// Sets errno last, after the caller has built both strings, since building them may change it and
// throwErrno reads it.
[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    errno = error;
    FileSystemException::throwErrno(what, path);
}

// A link opened with O_NOFOLLOW | O_DIRECTORY answers ENOTDIR or ELOOP: both are a segment that is no folder.
int asNotFolder(int error)
{
    return error == ELOOP ? ENOTDIR : error;
}

// Makes the folder `name` in the open folder `parentFd`; a real folder already there is taken as it is. Gives 0,
// or the errno of the failure (ENOTDIR for a link or a file in the way).
int makeAt(int parentFd, const QByteArray& name)
{
    if (::mkdirat(parentFd, name.constData(), 0777) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    struct stat info;
    // Looks at the entry itself: a link to a folder is not S_ISDIR here and so gives ENOTDIR.
    if (::fstatat(parentFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

} // namespace

int openFolderBelow(const QString& base, const QByteArray& sub)
{
    int fd = ::open(QFile::encodeName(base).constData(), kFolderFlags);
    if (fd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot open folder"), base);
    if (sub.isEmpty())
        return fd;
    const QString path = base + QLatin1Char('/') + QFile::decodeName(sub);
    for (const QByteArray& segment : sub.split('/')) {
        int next = -1;
        int error = EINVAL;
        if (isPlainSegment(segment)) {
            next = ::openat(fd, segment.constData(), kFolderFlags);
            // Taken before the close below, which can overwrite errno; a refused segment keeps
            // EINVAL.
            error = errno;
        }
        ::close(fd);
        if (next < 0)
            fail(QStringLiteral("Cannot open folder"), path, asNotFolder(error));
        fd = next;
    }
    return fd;
}

FolderMaker::FolderMaker(QString base) : m_base(std::move(base))
{
    m_baseFd = ::open(QFile::encodeName(m_base).constData(), kFolderFlags);
    if (m_baseFd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot open folder"), m_base);
    m_fd = m_baseFd;
}

FolderMaker::~FolderMaker()
{
    // While the base is the open folder both members hold the same descriptor, which must be
    // closed once.
    if (m_fd != m_baseFd)
        ::close(m_fd);
    ::close(m_baseFd);
}

void FolderMaker::make(const QString& relative)
{
    const QByteArray encoded = QFile::encodeName(relative);
    const QList<QByteArray> segments = encoded.split('/');
    // PATH_MAX counts the terminating null byte: where it is 4096, a path of 4095 bytes passes and
    // one of 4096 is refused.
    if (QFile::encodeName(m_base).size() + 1 + encoded.size() >= PATH_MAX)
        fail(QStringLiteral("Cannot create folder"), pathOf(segments, segments.size()), ENAMETOOLONG);
    // All segments are checked before the first is made, so a bad one leaves no folders behind.
    for (const QByteArray& segment : segments) {
        if (!isPlainSegment(segment))
            fail(QStringLiteral("Cannot create folder"), pathOf(segments, segments.size()), EINVAL);
    }
    enter(segments, segments.size() - 1);
    if (const int error = makeAt(m_fd, segments.last()))
        fail(QStringLiteral("Cannot create folder"), pathOf(segments, segments.size()), error);
}

// Goes on from the open folder when its segments begin the wanted ones. With a/b open, making
// a/b/y opens nothing and making a/b/c/y opens just c; making a/d/y matches only a, so it starts
// again at the base and opens a and d.
void FolderMaker::enter(const QList<QByteArray>& segments, qsizetype depth)
{
    qsizetype common = 0;
    while (common < m_open.size() && common < depth && m_open.at(common) == segments.at(common))
        ++common;
    if (common < m_open.size()) {
        // Back up by opening again from the base: ".." could lead elsewhere once a folder has been moved.
        if (m_fd != m_baseFd)
            ::close(m_fd);
        m_fd = m_baseFd;
        m_open.clear();
    }
    for (qsizetype at = m_open.size(); at < depth; ++at) {
        const QByteArray& segment = segments.at(at);
        int next = ::openat(m_fd, segment.constData(), kFolderFlags);
        if (next < 0 && errno == ENOENT) {
            if (const int error = makeAt(m_fd, segment))
                fail(QStringLiteral("Cannot create folder"), pathOf(segments, at + 1), error);
            next = ::openat(m_fd, segment.constData(), kFolderFlags);
        }
        if (next < 0) {
            const int error = asNotFolder(errno);
            fail(QStringLiteral("Cannot open folder"), pathOf(segments, at + 1), error);
        }
        // The base stays open for the next restart. m_fd and m_open move on only once the open has
        // succeeded, so a throw above leaves them matching.
        if (m_fd != m_baseFd)
            ::close(m_fd);
        m_fd = next;
        m_open.append(segment);
    }
}

QString FolderMaker::pathOf(const QList<QByteArray>& segments, qsizetype count) const
{
    QString path = m_base;
    for (qsizetype at = 0; at < count; ++at)
        path += QLatin1Char('/') + QFile::decodeName(segments.at(at));
    return path;
}

} // namespace velumo::kit
