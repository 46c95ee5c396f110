#pragma once
// A failure of a file-system operation: what failed, on which path, and the operating system's reason.

#include "kit/error.h"

namespace velumo::kit {

class FileSystemException : public Exception {
public:
    FileSystemException(QString message, QString path, int osError = 0);

    QString typeName() const override { return QStringLiteral("FileSystemException"); }
    const QString& path() const { return m_path; }
    // errno of the failed call, 0 when there was none.
    int osError() const { return m_osError; }

    // Throws for the current errno: "<what>: <strerror>" on `path`.
    [[noreturn]] static void throwErrno(const QString& what, const QString& path);

private:
    QString m_path;
    int m_osError;
};

} // namespace velumo::kit
