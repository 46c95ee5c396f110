/*
 * Turns inotify events below a root folder into hint, failed and ended signals. FolderWatches owns
 * the inotify descriptor and the map from watch descriptor to folder path; DirectoryWatcher takes
 * both over by move and attaches a socket notifier, whose activation runs readEvents. That loop
 * looks up each event's folder in the map and also updates the map as folders come and go, so
 * later events in the same buffer are resolved against the changed map. A filled m_watches is what
 * counts as running, and stop empties it.
 */
#include "kit/fs/directory_watcher.h"

#include "kit/fs/fs_error.h"
#include "kit/fs/listing.h"

#include <QFile>
#include <QSocketNotifier>
#include <QtDebug>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace velumo::kit {

namespace {

// The last three flags are not events: IN_ONLYDIR makes adding a watch fail on anything but a
// folder, IN_DONT_FOLLOW keeps it from going through a link, and IN_EXCL_UNLINK silences files
// that are unlinked but still open.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM
                                   | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW
                                   | IN_EXCL_UNLINK;

bool isHiddenName(const QByteArray& name)
{
    return name.startsWith('.');
}

QString withoutTrailingSlashes(QString path)
{
    // "/lib//" becomes "/lib", while "/" stays, so child paths and the comparison with m_root use
    // one spelling.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

FolderWatches::FolderWatches(QString root) : m_root(withoutTrailingSlashes(std::move(root)))
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot start watching"), m_root);
    if (!add(m_root)) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here,
        // with errno kept across close for the exception.
        const int error = errno;
        ::close(m_fd);
        errno = error;
        FileSystemException::throwErrno(QStringLiteral("Cannot watch folder"), m_root);
    }
}

FolderWatches::FolderWatches(FolderWatches&& other) noexcept
    : m_root(std::move(other.m_root)), m_fd(std::exchange(other.m_fd, -1)), m_paths(std::move(other.m_paths)),
      m_limitLogged(other.m_limitLogged)
{
}

FolderWatches::~FolderWatches()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor removes every watch
}

bool FolderWatches::add(const QString& folder)
{
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kFolderEvents);
    if (wd < 0) {
        if (errno == ENOSPC && !m_limitLogged) {
            m_limitLogged = true;
            qWarning().noquote() << "The system's limit of watched folders is reached; changes in" << folder
                                 << "and further folders are not followed.";
        }
        return false;
    }
    // The kernel returns the same descriptor for a folder it already watches, so this replaces the
    // stored path instead of adding a second entry.
    m_paths.insert(wd, folder);
    return true;
}

void FolderWatches::addTree(const QString& folder)
{
    ListOptions options;
    options.descend = [](const FsEntry& entry) { return !isHiddenName(entry.name()); };
    options.status = false; // only the folders are wanted: no status of each file of a large library
    QVector<FsEntry> entries;
    try {
        entries = listTree(folder, {}, options);
    } catch (const FileSystemException&) {
        return; // gone again already; its removal arrives as an event
    }
    for (const FsEntry& entry : entries) {
        if (entry.type == FsEntry::Type::folder && !isHiddenName(entry.name()))
            add(folder + QLatin1Char('/') + QFile::decodeName(entry.path));
    }
}

DirectoryWatcher::DirectoryWatcher(QString root, QObject* parent)
    : QObject(parent), m_root(withoutTrailingSlashes(std::move(root)))
{
}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

void DirectoryWatcher::start()
{
    if (isRunning())
        return;
    // Built as a local first: if this throws, m_watches stays empty and the watcher still counts
    // as stopped.
    FolderWatches watches(m_root);
    watches.addTree(m_root);
    start(std::move(watches));
}

void DirectoryWatcher::start(FolderWatches watches)
{
    if (isRunning())
        return;
    m_watches.emplace(std::move(watches));
    m_notifier = std::make_unique<QSocketNotifier>(m_watches->m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DirectoryWatcher::readEvents);
}

void DirectoryWatcher::stop()
{
    // The notifier goes first because it listens on the descriptor that resetting m_watches
    // closes.
    m_notifier.reset();
    m_watches.reset();
}

void DirectoryWatcher::removeTree(const QString& folder)
{
    // The slash keeps siblings apart: removing "/lib/a" drops "/lib/a/x" but not "/lib/ab".
    const QString prefix = folder + QLatin1Char('/');
    QHash<int, QString>& paths = m_watches->m_paths;
    for (auto it = paths.begin(); it != paths.end();) {
        if (it.value() == folder || it.value().startsWith(prefix)) {
            ::inotify_rm_watch(m_watches->m_fd, it.key());
            it = paths.erase(it);
        } else {
            ++it;
        }
    }
}

void DirectoryWatcher::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_watches->m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: everything read
        for (char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Advancing before the event is handled lets every continue below go on to the next
            // one; len counts the name with its padding.
            p += sizeof(inotify_event) + event->len;

            if (event->mask & IN_Q_OVERFLOW) {
                stop();
                Q_EMIT failed(QStringLiteral("Too many changes at once in ") + m_root);
                return;
            }
            QHash<int, QString>& paths = m_watches->m_paths;
            const auto folder = paths.constFind(event->wd);
            if (folder == paths.constEnd())
                continue; // a watch removed a moment ago
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (*folder == m_root) {
                    stop();
                    Q_EMIT ended();
                    return;
                }
                continue; // reported by the parent folder's event
            }
            if (event->mask & IN_IGNORED) {
                paths.remove(event->wd);
                continue;
            }
            if (event->len == 0)
                continue;
            const QByteArray name(event->name);
            const QString path = *folder + QLatin1Char('/') + QFile::decodeName(name);
            if ((event->mask & IN_ISDIR) && !isHiddenName(name)) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    // The watch comes before the listing, so a subfolder made in between still
                    // shows up as an event.
                    if (m_watches->add(path))
                        m_watches->addTree(path);
                } else if (event->mask & (IN_MOVED_FROM | IN_DELETE)) {
                    // Renaming "a" to "b" inside the tree drops the watches under the old path
                    // here, and the IN_MOVED_TO event then adds them under the new one.
                    removeTree(path);
                }
            }
            Q_EMIT hint(path);
            if (!isRunning())
                return; // a receiver stopped the watcher
        }
    }
}

} // namespace velumo::kit
