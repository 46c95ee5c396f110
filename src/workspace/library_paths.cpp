/*
 * Resolves both paths on disk, splits them into segments, checks that the root's segments begin
 * the other path, and joins what is left. With root "/notes", the file "/notes/a/b.md" gives
 * "a/b.md".
 */
#include "workspace/library_paths.h"

#include <QFileInfo>
#include <QStringList>

namespace velumo {

std::optional<QString> pathInsideLibrary(const QString& root, const QString& path)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath answers an empty string for a path that does not exist.
    if (canonicalRoot.isEmpty() || canonicalPath.isEmpty())
        return std::nullopt;
    const QStringList rootSegments = canonicalRoot.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList segments = canonicalPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Rejects the root itself and also keeps segments[i] below within range.
    if (segments.size() <= rootSegments.size())
        return std::nullopt;
    for (int i = 0; i < rootSegments.size(); ++i)
        if (segments[i] != rootSegments[i])
            return std::nullopt;
    // Only segments below the root are tested for a leading dot, so a root such as "/home/.lib"
    // still works.
    const QStringList inside = segments.mid(rootSegments.size());
    for (const QString& segment : inside)
        if (segment.startsWith(QLatin1Char('.')))
            return std::nullopt;
    return inside.join(QLatin1Char('/'));
}

} // namespace velumo
