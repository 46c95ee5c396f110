/*
 * Turns the current errno into an exception that carries its text, its number and the path.
 */
#include "kit/fs/fs_error.h"

#include <cerrno>
#include <cstring>

namespace velumo::kit {

FileSystemException::FileSystemException(QString message, QString path, int osError)
    : Exception(std::move(message)), m_path(std::move(path)), m_osError(osError)
{
}

void FileSystemException::throwErrno(const QString& what, const QString& path)
{
    // Saved first, because building the message may change errno.
    const int error = errno;
    throw FileSystemException(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)), path, error);
}

} // namespace velumo::kit
