/*
 * Turns folder paths, colours and page counts into the flat list of rows the sidebar draws, with
 * the computations for guides, tags and chip lines beside it. buildFolderRows groups the paths by
 * parent, works out under a filter which folders match and which are needed to reach them, then
 * walks the tree from the root. No state is kept between calls.
 */
#include "ui/workspace_window/folder_rows.h"

#include "domain/name_order.h"
#include "library/library.h"
#include "ui/theme/folder_color.h"

#include <QSet>
#include <algorithm>

namespace velumo {

namespace {

// The folder of a library-relative path ("" for the root), without allocating for the common cases.
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Whether each folder takes the filter's colour, remembered for one build.
class Cover {
public:
    // Keeps references to both arguments, so they must outlive the object.
    Cover(const FolderColors& colors, const QString& filter) : m_colors(colors), m_filter(filter) {}

    bool operator()(const QString& folder)
    {
        if (folder.isEmpty())
            return false;
        const auto known = m_memo.constFind(folder);
        if (known != m_memo.constEnd())
            return *known;
        const auto own = m_colors.constFind(folder);
        // A folder's own colour decides even when it differs from the filter; without one the
        // parent's answer is taken, up to the root, which is never covered.
        const bool covered = own != m_colors.constEnd() ? *own == m_filter : (*this)(folderOf(folder));
        m_memo.insert(folder, covered);
        return covered;
    }

private:
    const FolderColors& m_colors;
    const QString& m_filter;
    QHash<QString, bool> m_memo;
};

} // namespace

QHash<QString, int> pageCountsByFolder(const Library& library)
{
    const QHash<QString, QStringList>& folders = library.pagesByFolder();
    QHash<QString, int> counts;
    counts.reserve(folders.size());
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        counts.insert(it.key(), int(it.value().size()));
    return counts;
}

QList<FolderRow> buildFolderRows(const FolderTreeInput& input)
{
    QHash<QString, QStringList> children;
    // Appending keeps the input's order among siblings; top-level folders gather under "".
    for (const QString& folder : input.folders)
        children[folderOf(folder)].append(folder);

    QSet<QString> matched;
    QSet<QString> visible;
    if (input.filter) {
        Cover cover(input.colors, *input.filter);
        for (const QString& folder : input.folders) {
            if (!cover(folder))
                continue;
            matched.insert(folder);
            // Stops at the first ancestor already visible, because the ancestors above it were
            // inserted along with it.
            for (QString up = folder; !up.isEmpty() && !visible.contains(up); up = folderOf(up))
                visible.insert(up);
        }
    }

    // Under a filter the children that lead to no match are left out, so hasChildren and the walk
    // agree on what is listed.
    const auto kids = [&](const QString& folder) {
        QStringList list = children.value(folder);
        if (input.filter)
            list.erase(std::remove_if(list.begin(), list.end(), [&](const QString& f) { return !visible.contains(f); }),
                       list.end());
        return list;
    };
    const auto row = [&](const QString& path, int depth) {
        FolderRow row;
        row.path = path;
        row.depth = depth;
        row.pages = input.pageCounts.value(path);
        row.hasChildren = !path.isEmpty() && !kids(path).isEmpty();
        row.dimmed = input.filter && !path.isEmpty() && !matched.contains(path);
        return row;
    };

    QList<FolderRow> rows;
    if (!input.filter)
        rows.append(row(QString(), 0));
    // An explicit stack instead of recursion: a deep tree cannot exhaust the thread's stack.
    struct Level {
        QStringList folders;
        qsizetype next = 0;
    };
    QList<Level> stack{Level{kids(QString())}};
    while (!stack.isEmpty()) {
        // This reference may dangle once the stack grows, so the child is copied and `next`
        // advanced before anything is appended.
        Level& level = stack.last();
        if (level.next == level.folders.size()) {
            stack.removeLast();
            continue;
        }
        const QString child = level.folders.at(level.next++);
        // The bottom level holds the top-level folders, so a stack of one gives depth 0.
        const int depth = int(stack.size()) - 1;
        rows.append(row(child, depth));
        if (input.isExpanded && input.isExpanded(child))
            stack.append(Level{kids(child)});
    }
    return rows;
}

QList<int> highlightedGuideLevels(const QString& path, int depth, const QString& selected)
{
    QList<int> levels;
    const QStringList segments = path.split(QLatin1Char('/'));
    QString prefix;
    for (int i = 0; i < depth && i < segments.size(); ++i) {
        // With path "a/b/c", depth 2 and "a/b/x" selected, the levels 0 and 1 match. The added
        // slash keeps a selected "a/bc" from matching "a/b".
        prefix = i == 0 ? segments.at(0) : prefix + QLatin1Char('/') + segments.at(i);
        if (selected == prefix || selected.startsWith(prefix + QLatin1Char('/')))
            levels.append(i);
    }
    return levels;
}

QStringList colorsInUse(const FolderColors& colors)
{
    QStringList used;
    // Walks the fixed names, so a colour name outside that list is left out.
    for (const QString& name : folderColorNames())
        if (std::any_of(colors.begin(), colors.end(), [&](const QString& color) { return color == name; }))
            used.append(name);
    return used;
}

QStringList sortedTags(const QMap<QString, int>& tagCounts)
{
    QStringList tags = tagCounts.keys();
    std::sort(tags.begin(), tags.end(), nameLess);
    return tags;
}

QList<QList<int>> flowLines(const QList<double>& widths, double available, double spacing)
{
    QList<QList<int>> lines;
    double used = 0;
    for (int i = 0; i < widths.size(); ++i) {
        // Widths 60, 50, 40 with 120 available and spacing 5: the second chip reaches 115 and
        // fits, the third would reach 160 and starts a new line.
        if (lines.isEmpty() || used + spacing + widths.at(i) > available) {
            lines.append(QList<int>{i});
            used = widths.at(i);
        } else {
            lines.last().append(i);
            used += spacing + widths.at(i);
        }
    }
    return lines;
}

} // namespace velumo
