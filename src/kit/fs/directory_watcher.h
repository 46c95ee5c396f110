#pragma once
// A recursive directory watcher on inotify. It watches the root and every folder below it whose name does
// not begin with "." (so never the metadata folder), never through symbolic links, and reports each entry
// that was added, changed or removed in a watched folder as a hint with its absolute path. Folders created
// or moved in get watches before their hint is delivered; folders removed or moved away lose theirs.
//
// Everything runs on the thread that owns the object (the UI loop): hints are read when the inotify
// descriptor becomes readable. When the kernel's event queue overflows, `failed` is emitted and the
// watcher stops (the caller rescans and starts again); when the root itself goes away, `ended` is emitted
// and the watcher stops. When the kernel's watch limit is reached, the folders that could not be watched
// are left out, logged once, and everything else goes on.

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace velumo::kit {

// The watches of a folder tree before a DirectoryWatcher takes them over: they may be made on another thread
// (one at a time), for example by a walk that watches each folder just before it lists it, so that nothing
// made in a folder after it was listed goes unnoticed. What happens in a watched folder is kept for the
// DirectoryWatcher, which reports it once it has taken the watches over.
class FolderWatches {
public:
    // Watches `root` itself. Throws FileSystemException when it cannot.
    explicit FolderWatches(QString root);
    FolderWatches(FolderWatches&& other) noexcept;
    FolderWatches& operator=(FolderWatches&&) = delete;
    ~FolderWatches();

    const QString& root() const { return m_root; }
    // Watches `folder` (absolute); false when it cannot. When the kernel's watch limit is reached, that is
    // logged once.
    bool add(const QString& folder);
    // Watches the folders below `folder` whose names do not begin with "." (the folder itself is not added).
    void addTree(const QString& folder);
    // The number of folders being watched.
    int size() const { return static_cast<int>(m_paths.size()); }

private:
    friend class DirectoryWatcher;

    QString m_root;
    int m_fd = -1;
    QHash<int, QString> m_paths; // watch descriptor → absolute folder path
    bool m_limitLogged = false;
};

class DirectoryWatcher : public QObject {
    Q_OBJECT
public:
    explicit DirectoryWatcher(QString root, QObject* parent = nullptr);
    ~DirectoryWatcher() override;

    // Watches the root and its folders; ready when it returns. Throws FileSystemException when the root
    // cannot be watched.
    void start();
    // Starts with the watches made already (of this watcher's root): what happened in their folders since
    // they were made is reported first. Watches of folders below a watched one are not added.
    void start(FolderWatches watches);
    // Stops watching; no signal is emitted afterwards.
    void stop();
    bool isRunning() const { return m_watches.has_value(); }

    // The number of folders being watched.
    int watchedFolders() const { return m_watches ? m_watches->size() : 0; }

Q_SIGNALS:
    void hint(const QString& absolutePath);
    void failed(const QString& message);
    void ended();

private:
    void removeTree(const QString& folder);
    void readEvents();

    QString m_root;
    std::optional<FolderWatches> m_watches;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace velumo::kit
