/*
 * Orders and derives paths by plain index arithmetic, without looking at a document, so a result
 * need not lead to an existing node. Positions build on the path order.
 */
#include "kit/richtext/model/position.h"

#include <QStringList>

namespace velumo::kit::richtext {

int comparePaths(const Path& a, const Path& b)
{
    const int common = int(std::min(a.size(), b.size()));
    for (int i = 0; i < common; ++i) {
        // The first differing index decides, whatever the lengths: [1, 5] comes before [2].
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

Path pathWithOffset(const Path& path, int delta)
{
    Path result = path;
    if (!result.isEmpty())
        result.last() += delta;
    return result;
}

Path parentPath(const Path& path)
{
    // The lower bound of 0 keeps the parent of the empty path empty.
    return path.mid(0, std::max<int>(0, int(path.size()) - 1));
}

bool isAncestorPath(const Path& ancestor, const Path& path)
{
    // The strict size test keeps a path from being its own ancestor.
    return ancestor.size() < path.size() && path.mid(0, ancestor.size()) == ancestor;
}

QString pathText(const Path& path)
{
    QStringList indices;
    for (int index : path)
        indices.append(QString::number(index));
    return QLatin1Char('[') + indices.join(QLatin1Char(',')) + QLatin1Char(']');
}

int comparePositions(const Position& a, const Position& b)
{
    // A nonzero path order settles it, so [0]:9 comes before [1]:0; offsets count only within one
    // node.
    if (const int byPath = comparePaths(a.path, b.path))
        return byPath;
    if (a.offset == b.offset)
        return 0;
    return a.offset < b.offset ? -1 : 1;
}

namespace {

QString positionText(const Position& position)
{
    return pathText(position.path) + QLatin1Char(':') + QString::number(position.offset);
}

} // namespace

QString debugText(const Selection& selection)
{
    return positionText(selection.start) + QStringLiteral("..") + positionText(selection.end);
}

} // namespace velumo::kit::richtext
