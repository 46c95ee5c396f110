#pragma once
// Places in a rich-text document. A Path is the list of child indices from the root "page" node ([0] is
// the first top-level block, [0, 1] its second child). A Position is a path and a UTF-16 offset in that
// node's text. A Selection runs from start to end as the user made it (end may come first); normalized()
// gives it in document order.

#include <QList>
#include <QString>
#include <optional>

namespace velumo::kit::richtext {

using Path = QList<int>;

// Document order: negative when a comes before b. A node comes before its descendants.
int comparePaths(const Path& a, const Path& b);
// The path with the last index moved by delta ([1, 2] + 1 → [1, 3]); the empty path stays empty.
Path pathWithOffset(const Path& path, int delta);
// The parent's path ([] for a top-level path).
Path parentPath(const Path& path);
// Whether ancestor is a proper prefix of path.
bool isAncestorPath(const Path& ancestor, const Path& path);
// "[1,2]", for messages and test output.
QString pathText(const Path& path);

struct Position {
    Path path;
    int offset = 0;

    bool operator==(const Position& other) const { return path == other.path && offset == other.offset; }
    bool operator!=(const Position& other) const { return !(*this == other); }
};

// Document order of positions: by path, then by offset.
int comparePositions(const Position& a, const Position& b);

struct Selection {
    Position start;
    Position end;

    static Selection collapsed(const Position& position) { return {position, position}; }
    static Selection single(const Path& path, int startOffset, int endOffset)
    {
        return {{path, startOffset}, {path, endOffset}};
    }

    bool isCollapsed() const { return start == end; }
    bool isSingleNode() const { return start.path == end.path; }
    // Whether start comes before end or equals it.
    bool isForward() const { return comparePositions(start, end) <= 0; }
    // start and end in document order.
    Selection normalized() const { return isForward() ? *this : Selection{end, start}; }

    bool operator==(const Selection& other) const { return start == other.start && end == other.end; }
    bool operator!=(const Selection& other) const { return !(*this == other); }
};

// Why a selection changed, as the view and the toolbars need to know it.
enum class SelectionReason { uiEvent, transaction, searchHighlight, remote };

QString debugText(const Selection& selection);

} // namespace velumo::kit::richtext
