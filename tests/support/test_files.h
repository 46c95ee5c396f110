#pragma once
// Small helpers for tests that write files and build libraries in temporary folders.

#include "kit/error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo::test {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The file's bytes, or "(missing)" when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The temporary folder's path with links resolved: the form a library reports as its root.
inline QString canonicalPath(const QTemporaryDir& dir)
{
    return QFileInfo(dir.path()).canonicalFilePath();
}

// Sets a file's modification time (microseconds since the epoch), without following a link.
inline void setModified(const QString& path, qint64 micros)
{
    const timespec times[2] = {{micros / 1000000, (micros % 1000000) * 1000}, {micros / 1000000, (micros % 1000000) * 1000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// The text form of what `action` throws, or "(no failure)".
template <typename Action>
QString failureOf(Action&& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return kit::describeException(error);
    }
    return QStringLiteral("(no failure)");
}

// For its lifetime, file accesses are checked as the user "nobody" when the tests run as root (root
// ignores permission bits), so that a folder with mode 000 really cannot be listed: those of this thread, or
// of every thread of the process (seteuid changes them all) for code that hands file reads to workers. The
// folders on the way must be open to others (QTemporaryDir makes 0700 folders: chmod them 0755).
class Unprivileged {
public:
    enum Scope { thisThread, everyThread };

    explicit Unprivileged(Scope scope = thisThread) : m_scope(scope)
    {
        if (!m_root)
            return;
        if (m_scope == everyThread) {
            ::setegid(65534);
            ::seteuid(65534);
        } else {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    ~Unprivileged()
    {
        if (!m_root)
            return;
        if (m_scope == everyThread) {
            ::seteuid(0);
            ::setegid(0);
        } else {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    const Scope m_scope;
    const bool m_root = ::geteuid() == 0;
};

// For its lifetime, no file of this process can grow beyond `bytes`: writes past it fail (EFBIG) as they
// fail on a full disk (ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved {};
    sighandler_t m_handler = SIG_DFL;
};

} // namespace velumo::test
