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

constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM
                                   | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW
                                   | IN_EXCL_UNLINK;

bool isHiddenName(const QByteArray& name)
{
    return name.startsWith('.');
}

} // namespace

DirectoryWatcher::DirectoryWatcher(QString root, QObject* parent) : QObject(parent), m_root(std::move(root))
{
    while (m_root.size() > 1 && m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
}

DirectoryWatcher::~DirectoryWatcher()
{
    stop();
}

void DirectoryWatcher::start()
{
    if (isRunning())
        return;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        FileSystemException::throwErrno(QStringLiteral("Cannot start watching"), m_root);
    if (!addWatch(m_root)) {
        const int error = errno;
        stop();
        errno = error;
        FileSystemException::throwErrno(QStringLiteral("Cannot watch folder"), m_root);
    }
    addTree(m_root);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DirectoryWatcher::readEvents);
}

void DirectoryWatcher::stop()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd); // closing the descriptor removes every watch
    m_fd = -1;
    m_paths.clear();
}

bool DirectoryWatcher::addWatch(const QString& folder)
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
    m_paths.insert(wd, folder);
    return true;
}

// Watches the non-hidden folders below `folder` (the folder itself is watched already).
void DirectoryWatcher::addTree(const QString& folder)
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
            addWatch(folder + QLatin1Char('/') + QFile::decodeName(entry.path));
    }
}

void DirectoryWatcher::removeTree(const QString& folder)
{
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        if (it.value() == folder || it.value().startsWith(prefix)) {
            ::inotify_rm_watch(m_fd, it.key());
            it = m_paths.erase(it);
        } else {
            ++it;
        }
    }
}

void DirectoryWatcher::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: everything read
        for (char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;

            if (event->mask & IN_Q_OVERFLOW) {
                stop();
                Q_EMIT failed(QStringLiteral("Too many changes at once in ") + m_root);
                return;
            }
            const auto folder = m_paths.constFind(event->wd);
            if (folder == m_paths.constEnd())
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
                m_paths.remove(event->wd);
                continue;
            }
            if (event->len == 0)
                continue;
            const QByteArray name(event->name);
            const QString path = *folder + QLatin1Char('/') + QFile::decodeName(name);
            if ((event->mask & IN_ISDIR) && !isHiddenName(name)) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    if (addWatch(path))
                        addTree(path);
                } else if (event->mask & (IN_MOVED_FROM | IN_DELETE)) {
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
