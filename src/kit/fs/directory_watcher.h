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

class QSocketNotifier;

namespace velumo::kit {

class DirectoryWatcher : public QObject {
    Q_OBJECT
public:
    explicit DirectoryWatcher(QString root, QObject* parent = nullptr);
    ~DirectoryWatcher() override;

    // Watches the root and its folders; ready when it returns. Throws FileSystemException when the root
    // cannot be watched.
    void start();
    // Stops watching; no signal is emitted afterwards.
    void stop();
    bool isRunning() const { return m_fd >= 0; }

    // The number of folders being watched.
    int watchedFolders() const { return static_cast<int>(m_paths.size()); }

Q_SIGNALS:
    void hint(const QString& absolutePath);
    void failed(const QString& message);
    void ended();

private:
    void addTree(const QString& folder);
    bool addWatch(const QString& folder);
    void removeTree(const QString& folder);
    void readEvents();

    QString m_root;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<int, QString> m_paths; // watch descriptor → absolute folder path
    bool m_limitLogged = false;
};

} // namespace velumo::kit
