#include "library/temporary_sweep.h"

#include "domain/ids.h"
#include "domain/page_format.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_ops.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Which temporaries a folder may hold and which folders below it are looked at.
enum class Area {
    root,     // the library root: as library, and its metadata folder
    library,  // page files; every folder below that is not hidden
    meta,     // .velumo itself: JSON files; pages, views, the trash and local
    metaData, // pages, views, one trash entry: JSON files only
    trash,    // the trash folder: its entries
    local,    // .velumo/local: staging folders of imports
};

// Opens the folder `path` ("/"-separated) below the open folder `rootFd` a segment at a time, following no
// link; -1 when it cannot.
int openPath(int rootFd, const QByteArray& path)
{
    int fd = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    for (const QByteArray& segment : path.split('/')) {
        if (fd < 0)
            break;
        const int next = ::openat(fd, segment.constData(), kFolderFlags);
        ::close(fd);
        fd = next;
    }
    return fd;
}

qint64 modifiedMicros(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1000;
}

// The latest modification time of the open folder `fd` (taken over and closed) and of everything below it;
// the largest time there is when any of it cannot be read.
qint64 newestModified(int fd)
{
    constexpr qint64 unknown = std::numeric_limits<qint64>::max();
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return unknown;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::closedir(dir);
        return unknown;
    }
    qint64 newest = modifiedMicros(info);
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(dir);
        if (!item) {
            newest = errno == 0 ? newest : unknown;
            break;
        }
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            newest = unknown;
            break;
        }
        newest = std::max(newest, modifiedMicros(info));
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(::dirfd(dir), name, kFolderFlags);
            newest = std::max(newest, child < 0 ? unknown : newestModified(child));
        }
    }
    ::closedir(dir);
    return newest;
}

class Sweep {
public:
    Sweep(qint64 staleBeforeMicros, bool pagesListed) : m_staleBefore(staleBeforeMicros), m_pagesListed(pagesListed) {}

    // Sweeps the open folder `fd` (taken over and closed).
    void folder(int fd, Area area)
    {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent* item = ::readdir(dir)) {
            const char* raw = item->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
                continue;
            unsigned char type = item->d_type;
            // Only folders are entered and only hidden names can be temporaries: the rest needs no name.
            if (raw[0] != '.' && type != DT_DIR && type != DT_UNKNOWN)
                continue;
            const QByteArray name(raw);
            struct stat info {};
            const bool needStat = type == DT_UNKNOWN || (type == DT_REG && kit::isTemporarySiblingName(name));
            if (needStat) {
                if (::fstatat(::dirfd(dir), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR && isStaging(area, name)) {
                if (!hasRecordList(::dirfd(dir), name))
                    removeIfStaleStaging(::dirfd(dir), name);
            } else if (type == DT_DIR) {
                if (const auto below = areaBelow(area, name); below && !(m_pagesListed && isPages(area, name)))
                    enter(::dirfd(dir), name, *below);
            } else if (type == DT_REG) {
                removeIfStale(::dirfd(dir), name, area, info);
            }
        }
        ::closedir(dir);
    }

    // Looks at the file `path` (relative to the folder `rootFd`) that a listing saw.
    void candidate(int rootFd, const QByteArray& path)
    {
        static const QByteArray pages = QByteArrayLiteral(".velumo/pages/");
        const qsizetype slash = path.lastIndexOf('/');
        const int fd = slash < 0 ? ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0) : openPath(rootFd, path.left(slash));
        if (fd < 0)
            return;
        const QByteArray name = path.mid(slash + 1);
        struct stat info {};
        if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            removeIfStale(fd, name, path.startsWith(pages) ? Area::metaData : Area::library, info);
        ::close(fd);
    }

    // Removes the staging folder `name` of the folder `parentFd` when nothing in it is newer than the limit.
    void removeIfStaleStaging(int parentFd, const QByteArray& name)
    {
        const int fd = ::openat(parentFd, name.constData(), kFolderFlags);
        if (fd < 0 || newestModified(fd) > m_staleBefore)
            return;
        try {
            kit::removeTreeAt(parentFd, name, QFile::decodeName(name));
        } catch (const kit::FileSystemException&) {
        }
    }

    // Sweeps the folder `path` (relative to the folder `rootFd`).
    void enterPath(int rootFd, const QByteArray& path, Area area)
    {
        const int fd = openPath(rootFd, path);
        if (fd >= 0)
            folder(fd, area);
    }

    void enter(int parentFd, const QByteArray& name, Area area)
    {
        const int fd = ::openat(parentFd, name.constData(), kFolderFlags);
        if (fd >= 0)
            folder(fd, area);
    }

    int removed() const { return m_removed; }

private:
    void removeIfStale(int folderFd, const QByteArray& name, Area area, const struct stat& info)
    {
        if (isOurs(area, name) && modifiedMicros(info) <= m_staleBefore
            && ::unlinkat(folderFd, name.constData(), 0) == 0)
            ++m_removed;
    }

    static bool isPages(Area area, const QByteArray& name) { return area == Area::meta && name == "pages"; }

    // The staging folder `name` of the folder `parentFd` has the list of its records beside it.
    static bool hasRecordList(int parentFd, const QByteArray& name)
    {
        struct stat info {};
        return ::fstatat(parentFd, QByteArray(name + kImportRecordsSuffix).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    }

    static bool isStaging(Area area, const QByteArray& name)
    {
        return (area == Area::root && name.startsWith(kNewLibraryStagingPrefix))
               || (area == Area::local && name.startsWith(kLibraryStagingPrefix));
    }

    static std::optional<Area> areaBelow(Area area, const QByteArray& name)
    {
        switch (area) {
        case Area::root:
            if (name == ".velumo")
                return Area::meta;
            [[fallthrough]];
        case Area::library:
            return name.startsWith('.') ? std::nullopt : std::optional(Area::library);
        case Area::meta:
            if (name == "pages" || name == "views")
                return Area::metaData;
            if (name == "trash")
                return Area::trash;
            if (name == "local")
                return Area::local;
            return std::nullopt;
        case Area::trash:
            return Area::metaData;
        case Area::metaData:
        case Area::local:
            return std::nullopt;
        }
        return std::nullopt;
    }

    // A temporary sibling of a file the library writes in this area.
    static bool isOurs(Area area, const QByteArray& name)
    {
        QByteArray destination;
        if (area == Area::local || !kit::isTemporarySiblingName(name, &destination))
            return false;
        if (area != Area::root && area != Area::library)
            return destination.endsWith(".json");
        const auto text = kit::decodeUtf8Strict(destination);
        return text && classifyFileName(*text) == FileKind::page;
    }

    qint64 m_staleBefore;
    bool m_pagesListed;
    int m_removed = 0;
};

// Deletes the records a list names (one id a line) from the open pages folder; answers how many it deleted.
int removeListedRecords(int localFd, const QByteArray& list, int pagesFd)
{
    const int fd = ::openat(localFd, list.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    QFile file;
    QByteArray text;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        text = file.readAll();
    else
        ::close(fd);
    int removed = 0;
    for (const QByteArray& line : text.split('\n')) {
        const auto id = kit::decodeUtf8Strict(line);
        if (!id || !isValidId(*id))
            continue;
        if (::unlinkat(pagesFd, QByteArray(line + ".json").constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

int removeInterruptedImports(const QString& root, Timestamp now)
{
    const int rootFd = ::open(QFile::encodeName(root).constData(), kFolderFlags);
    if (rootFd < 0)
        return 0;
    const int localFd = openPath(rootFd, QByteArrayLiteral(".velumo/local"));
    const int pagesFd = localFd < 0 ? -1 : openPath(rootFd, QByteArrayLiteral(".velumo/pages"));
    ::close(rootFd);
    if (localFd < 0)
        return 0;
    QList<QByteArray> lists;
    if (DIR* dir = ::fdopendir(::fcntl(localFd, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* item = ::readdir(dir)) {
            const QByteArray name(item->d_name);
            if (name.startsWith(kLibraryStagingPrefix) && name.endsWith(kImportRecordsSuffix))
                lists.append(name);
        }
        ::closedir(dir);
    }
    const qint64 staleBefore = now.micros() - staleAfterMicros;
    int removed = 0;
    for (const QByteArray& list : lists) {
        const QByteArray staging = list.chopped(qsizetype(sizeof kImportRecordsSuffix) - 1);
        const int stagingFd = ::openat(localFd, staging.constData(), kFolderFlags);
        if (stagingFd >= 0) {
            // A running import (from another computer on a shared folder) adds files every few milliseconds.
            if (newestModified(stagingFd) > staleBefore || pagesFd < 0)
                continue;
            removed += removeListedRecords(localFd, list, pagesFd);
        }
        ::unlinkat(localFd, list.constData(), 0);
        if (stagingFd >= 0) {
            try {
                kit::removeTreeAt(localFd, staging, QFile::decodeName(staging));
            } catch (const kit::FileSystemException&) {
            }
        }
    }
    if (pagesFd >= 0)
        ::close(pagesFd);
    ::close(localFd);
    return removed;
}

bool removeEndedImportStaging(const QString& root, const QByteArray& name)
{
    if (!name.startsWith(kNewLibraryStagingPrefix) || name.contains('/'))
        return false;
    const int rootFd = ::open(QFile::encodeName(root).constData(), kFolderFlags);
    if (rootFd < 0)
        return errno == ENOENT;
    bool gone = true;
    try {
        kit::removeTreeAt(rootFd, name, QFile::decodeName(name));
    } catch (const kit::FileSystemException& error) {
        gone = error.osError() == ENOENT;
    }
    ::close(rootFd);
    return gone;
}

int removeStaleTemporaries(const QString& root, Timestamp now)
{
    return removeStaleTemporaries(root, now, {});
}

int removeStaleTemporaries(const QString& root, Timestamp now, const TemporaryCandidates& seen)
{
    const int fd = ::open(QFile::encodeName(root).constData(), kFolderFlags);
    if (fd < 0)
        return 0;
    Sweep sweep(now.micros() - staleAfterMicros, seen.pagesListed);
    for (const QByteArray& file : seen.files)
        sweep.candidate(fd, file);
    if (!seen.treeListed) {
        sweep.folder(fd, Area::root); // takes the descriptor over
        return sweep.removed();
    }
    for (const QByteArray& folder : seen.unlistedFolders)
        sweep.enterPath(fd, folder, Area::library);
    for (const QByteArray& folder : seen.stagingFolders)
        sweep.removeIfStaleStaging(fd, folder);
    sweep.enterPath(fd, QByteArrayLiteral(".velumo"), Area::meta);
    ::close(fd);
    return sweep.removed();
}

} // namespace velumo
