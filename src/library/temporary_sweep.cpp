#include "library/temporary_sweep.h"

#include "domain/page_format.h"
#include "kit/fs/atomic_write.h"
#include "kit/text/text.h"

#include <QFile>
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
    meta,     // .velumo itself: JSON files; pages, views and the trash
    metaData, // pages, views, one trash entry: JSON files only
    trash,    // the trash folder: its entries
};

class Sweep {
public:
    explicit Sweep(qint64 staleBeforeMicros) : m_staleBefore(staleBeforeMicros) {}

    // Sweeps the open folder `fd` (taken over and closed).
    void folder(int fd, Area area)
    {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent* item = ::readdir(dir)) {
            const QByteArray name(item->d_name);
            if (name == "." || name == "..")
                continue;
            unsigned char type = item->d_type;
            struct stat info {};
            const bool needStat = type == DT_UNKNOWN || (type == DT_REG && kit::isTemporarySiblingName(name));
            if (needStat) {
                if (::fstatat(::dirfd(dir), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                if (const auto below = areaBelow(area, name))
                    enter(::dirfd(dir), name, *below);
            } else if (type == DT_REG && isOurs(area, name) && modifiedMicros(info) <= m_staleBefore) {
                if (::unlinkat(::dirfd(dir), name.constData(), 0) == 0)
                    ++m_removed;
            }
        }
        ::closedir(dir);
    }

    void enter(int parentFd, const QByteArray& name, Area area)
    {
        const int fd = ::openat(parentFd, name.constData(), kFolderFlags);
        if (fd >= 0)
            folder(fd, area);
    }

    int removed() const { return m_removed; }

private:
    static qint64 modifiedMicros(const struct stat& info)
    {
        return qint64(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1000;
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
            return std::nullopt;
        case Area::trash:
            return Area::metaData;
        case Area::metaData:
            return std::nullopt;
        }
        return std::nullopt;
    }

    // A temporary sibling of a file the library writes in this area.
    static bool isOurs(Area area, const QByteArray& name)
    {
        QByteArray destination;
        if (!kit::isTemporarySiblingName(name, &destination))
            return false;
        if (area != Area::root && area != Area::library)
            return destination.endsWith(".json");
        const auto text = kit::decodeUtf8Strict(destination);
        return text && classifyFileName(*text) == FileKind::page;
    }

    qint64 m_staleBefore;
    int m_removed = 0;
};

} // namespace

int removeStaleTemporaries(const QString& root, Timestamp now)
{
    const int fd = ::open(QFile::encodeName(root).constData(), kFolderFlags);
    if (fd < 0)
        return 0;
    Sweep sweep(now.micros() - staleAfterMicros);
    sweep.folder(fd, Area::root);
    return sweep.removed();
}

} // namespace velumo
