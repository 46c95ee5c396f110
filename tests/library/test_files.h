#pragma once
// Small helpers for tests that build libraries in a temporary folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace velumo::test {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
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

} // namespace velumo::test
