/*
 * Turns a flat list of paths into the visible rows of a tree. The constructor files each path
 * under its parent, rows() walks the expanded branches afresh on each call, and tap() and toggle()
 * change only the state that the next call reads. A folder whose parent is not listed is never
 * reached by the walk. The guide painter works from the depth, flags and last mark of such a row.
 */
#include "ui/widgets/folder_picker.h"

#include <QPainter>
#include <QSize>
#include <cmath>

namespace velumo {

namespace {

// "a/b" gives "a" and "a" gives the root, "". The root is its own parent, so a loop upwards must
// stop at the empty path.
QString parentOf(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : folder.left(slash);
}

} // namespace

FolderPickerModel::FolderPickerModel(const QStringList& folders, const std::optional<QString>& exclude,
                                     const QString& selectedFolder, const kit::Scheduler* clock)
    : m_clock(clock ? clock : &kit::systemScheduler())
{
    for (const QString& folder : folders) {
        if (exclude && (folder == *exclude || folder.startsWith(*exclude + QLatin1Char('/'))))
            continue;
        m_children[parentOf(folder)].append(folder);
    }
    m_expanded.insert(QString());
    // For "a/b/c" this expands "a/b" and "a"; the root was added above.
    for (QString ancestor = parentOf(selectedFolder); !ancestor.isEmpty(); ancestor = parentOf(ancestor))
        m_expanded.insert(ancestor);
}

QList<FolderPickerRow> FolderPickerModel::rows() const
{
    QList<FolderPickerRow> rows{FolderPickerRow{QString(), 0, {}, true}};
    if (isExpanded(QString()))
        walk(QString(), 1, {}, rows);
    return rows;
}

void FolderPickerModel::walk(const QString& parent, int depth, const QList<bool>& flags,
                             QList<FolderPickerRow>& rows) const
{
    const QStringList children = m_children.value(parent);
    for (qsizetype k = 0; k < children.size(); ++k) {
        const QString& child = children[k];
        const bool last = k == children.size() - 1;
        rows.append(FolderPickerRow{child, depth, flags, last});
        if (isExpanded(child))
            walk(child, depth + 1, flags + QList<bool>{!last}, rows);
    }
}

bool FolderPickerModel::tap(const QString& folder)
{
    const qint64 now = m_clock->now();
    // A toggling tap is remembered as well: taps at 0, 200 and 400 ms open the folder and close it
    // again.
    const bool quickSecond = m_lastTapPath == folder && now - m_lastTapTime < kDoubleTapMs;
    m_lastTapPath = folder;
    m_lastTapTime = now;
    m_picked = folder;
    if (quickSecond && hasChildren(folder)) {
        toggle(folder);
        return true;
    }
    return false;
}

void FolderPickerModel::toggle(const QString& folder)
{
    if (!m_expanded.remove(folder))
        m_expanded.insert(folder);
}

void paintTreeLines(QPainter& painter, const QSize& size, const QColor& color, int depth, const QList<bool>& flags,
                    bool last)
{
    if (depth < 1)
        return;
    const double h = size.height();
    const double mid = std::floor(h / 2) + 0.5;
    // Level 0 lies at 9.5 and level 1 at 27.5.
    const auto x = [](int level) { return std::floor(18.0 * level + 9) + 0.5; };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, 1));
    for (int j = 0; j <= depth - 2; ++j) {
        if (j < flags.size() && flags[j])
            painter.drawLine(QPointF(x(j), 0), QPointF(x(j), h));
    }
    // The last child's guide ends at its branch, forming a corner: at 15.5 in a row 30 px high.
    painter.drawLine(QPointF(x(depth - 1), 0), QPointF(x(depth - 1), last ? mid : h));
    painter.drawLine(QPointF(x(depth - 1), mid), QPointF(size.width(), mid));
    painter.restore();
}

} // namespace velumo
