#pragma once
// What the folder tree of the sidebar lists, as pure functions of the controller's state: the folder rows
// (with their depth, page count, children flag and dimming under a colour filter), the highlighted levels
// of a row's indent guides, the colours offered by the colour filter, and the tags in name order.
// QtCore only; nothing here reads the disk.

#include "library/folder_colors.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velumo {

class Library;

// One row of the folder tree.
struct FolderRow {
    QString path;              // library-relative; "" is the library root
    int depth = 0;             // 0 for the root and the top-level folders
    int pages = 0;             // pages directly in the folder (not in its subfolders)
    bool hasChildren = false;  // a folder (never the root) with listed children
    bool dimmed = false;       // listed only as the ancestor of a folder the colour filter matches

    bool operator==(const FolderRow&) const = default;
};

struct FolderTreeInput {
    QStringList folders;                               // the listed folders, in the controller's order
    FolderColors colors;                               // folder path -> colour name
    std::optional<QString> filter;                     // the active colour filter
    std::function<bool(const QString&)> isExpanded;    // the controller's isExpanded
    QHash<QString, int> pageCounts;                    // folder path -> pages directly in it
};

// The number of live pages directly in each folder ("" for the root); folders without pages are absent.
QHash<QString, int> pageCountsByFolder(const Library& library);

// The rows of the tree: without a filter the root row first, then the walk from the root in which an
// expanded folder's children follow it one level deeper (the root and the top-level folders share depth
// 0); with a filter no root row, and only folders that take the filter's colour (their own, or their
// nearest coloured ancestor's) and their ancestors, the ancestors dimmed. A folder whose parent is not
// listed never appears.
QList<FolderRow> buildFolderRows(const FolderTreeInput& input);

// The levels 0 … depth − 1 of a row's guides to highlight: level i when `selected` is, or lies inside, the
// folder made of the first i + 1 segments of `path`.
QList<int> highlightedGuideLevels(const QString& path, int depth, const QString& selected);

// The folder colours some folder has, in the fixed order of folderColorNames().
QStringList colorsInUse(const FolderColors& colors);

// The known tags sorted with compareNames.
QStringList sortedTags(const QMap<QString, int>& tagCounts);

// Chips flowing in lines `available` wide with `spacing` between chips: the indices of `widths` in order,
// one list per line; a line is never empty, so a chip wider than the line has a line of its own.
QList<QList<int>> flowLines(const QList<double>& widths, double available, double spacing);

} // namespace velumo
