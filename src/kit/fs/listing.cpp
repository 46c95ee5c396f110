/*
 * Lists folders into a flat vector by reading open descriptors. listTree reaches its start through
 * openFolderBelow and lets TreeWalker recurse, while ListedFolder walks one level on a duplicate
 * descriptor and keeps its own open for callers. A folder that fails below the start is marked in
 * its own entry; a failure of the start itself is thrown.
 */
#include "kit/fs/listing.h"

#include "kit/fs/folders_below.h"
#include "kit/fs/fs_error.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo::kit {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

FsEntry::Type typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FsEntry::Type::file;
    if (S_ISDIR(mode))
        return FsEntry::Type::folder;
    if (S_ISLNK(mode))
        return FsEntry::Type::link;
    return FsEntry::Type::other;
}

class TreeWalker {
public:
    TreeWalker(const ListOptions& options, QVector<FsEntry>& out) : m_options(options), m_out(out) {}

    // Lists the open folder `fd` (taken over and closed) whose relative path is `prefix`. Returns 0, or the
    // errno when the folder itself could not be read.
    int list(int fd, const QByteArray& prefix)
    {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        for (;;) {
            // readdir returns null both at the end and on failure, and errno alone tells them
            // apart, so it is cleared before each call.
            errno = 0;
            const dirent* item = ::readdir(dir);
            if (!item) {
                const int error = errno;
                ::closedir(dir);
                return error;
            }
            const char* name = item->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            FsEntry entry;
            // Without status a known d_type saves the lstat; DT_UNKNOWN still needs one, and then
            // just the type is kept.
            if (!m_options.status && item->d_type != DT_UNKNOWN) {
                entry.type = typeOf(DTTOIF(item->d_type));
            } else {
                struct stat info;
                if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // vanished since readdir gave it
                entry.type = typeOf(info.st_mode);
                if (m_options.status) {
                    entry.size = info.st_size;
                    // For example, 2 s and 5,000,999 ns give 2,005,000: what is below a
                    // microsecond is dropped.
                    entry.modifiedMicros = qint64(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1000;
                }
            }
            entry.path = prefix.isEmpty() ? QByteArray(name) : prefix + '/' + name;
            m_out.append(entry);
            if (entry.type != FsEntry::Type::folder || !m_options.recursive)
                continue;
            // An index, since entries added by the recursion can move the vector's storage and
            // leave a reference dangling.
            const qsizetype at = m_out.size() - 1;
            if (m_options.descend && !m_options.descend(m_out.at(at)))
                continue;
            const int child = ::openat(::dirfd(dir), name, kFolderFlags);
            // list closes the child descriptor itself. Entries it appended before failing stay,
            // with the error noted in the folder's entry.
            const int error = child < 0 ? errno : list(child, entry.path);
            if (error != 0)
                m_out[at].listError = error;
        }
    }

private:
    const ListOptions& m_options;
    QVector<FsEntry>& m_out;
};

} // namespace

QByteArray FsEntry::name() const
{
    // Without a slash lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf('/') + 1);
}

bool isMissingFolderError(int osError)
{
    return osError == ENOENT || osError == ENOTDIR || osError == ELOOP;
}

QVector<FsEntry> listTree(const QString& base, const QByteArray& sub, const ListOptions& options)
{
    const int fd = openFolderBelow(base, sub);
    QVector<FsEntry> entries;
    TreeWalker walker(options, entries);
    // sub is the starting prefix, so paths stay relative to base: listing "a" gives "a/b", not
    // "b".
    if (const int error = walker.list(fd, sub); error != 0) {
        errno = error;
        FileSystemException::throwErrno(QStringLiteral("Cannot list folder"),
                                        sub.isEmpty() ? base : base + QLatin1Char('/') + QFile::decodeName(sub));
    }
    return entries;
}

ListedFolder::ListedFolder(const QString& folder, const ListOptions& options) : m_path(folder)
{
    m_fd = ::open(QFile::encodeName(folder).constData(), kFolderFlags);
    if (m_fd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot open folder"), folder);
    ListOptions own = options;
    own.recursive = false;
    TreeWalker walker(own, m_entries);
    // The walker takes over and closes the descriptor it lists.
    const int listed = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    // The empty prefix leaves each path a bare name, fit for openat on fd().
    const int error = listed < 0 ? errno : walker.list(listed, {});
    // A constructor that throws runs no destructor, so the descriptor is closed here.
    if (error != 0) {
        ::close(m_fd);
        errno = error;
        FileSystemException::throwErrno(QStringLiteral("Cannot list folder"), folder);
    }
}

ListedFolder::~ListedFolder()
{
    ::close(m_fd);
}

} // namespace velumo::kit
