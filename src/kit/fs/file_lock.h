#pragma once
// Advisory exclusive file locks between processes: flock(LOCK_EX | LOCK_NB) on a file opened with
// O_CLOEXEC (so a started program never inherits it). Nothing is ever written into the lock file and it is
// never deleted.

#include <QString>
#include <memory>

namespace velumo::kit {

class FileLock {
public:
    // Opens (creating it and its folder when missing) and locks the file without waiting. Gives null when
    // another open file description holds the lock (another process, or another acquire in this one);
    // throws FileSystemException for any other failure.
    static std::unique_ptr<FileLock> tryAcquire(const QString& path);

    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const QString& path() const { return m_path; }

    // Unlocks (ignoring a failing unlock) and closes the file; calling it again does nothing.
    void release();

private:
    FileLock(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    QString m_path;
    int m_fd;
};

} // namespace velumo::kit
