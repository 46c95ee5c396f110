#pragma once
// The folder tree of pickFolder (dialogs.h): FolderPickerModel decides which rows show, which folder is
// picked and what a tap does; FolderPicker is the dialog drawing it; paintTreeLines draws the guide lines
// left of a row. The model is plain data, tested without widgets.

#include "kit/async/scheduler.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;
class QSize;

namespace velumo {

// One visible row: a folder path ("" for the root) at `depth` (0 for the root), one continuation flag
// per ancestor level above its own (set: a vertical guide continues there), and whether it is the last
// child of its parent.
struct FolderPickerRow {
    QString path;
    int depth = 0;
    QList<bool> flags;
    bool last = true;

    bool operator==(const FolderPickerRow&) const = default;
};

class FolderPickerModel {
public:
    // Two taps on the same row less than this apart toggle it (when it has children).
    static constexpr qint64 kDoubleTapMs = 300;

    // `folders`: library-relative paths in display order (the controller's folder list, root not
    // included). `exclude` and the folders below it are left out; a sibling that merely begins with its
    // name stays. The ancestors of `selectedFolder` (up to and including the root, not the folder itself)
    // start expanded. `clock` gives the time of taps (kit::systemScheduler() when null).
    FolderPickerModel(const QStringList& folders, const std::optional<QString>& exclude, const QString& selectedFolder,
                      const kit::Scheduler* clock = nullptr);

    // The child folders of a folder, in display order.
    QStringList childrenOf(const QString& folder) const { return m_children.value(folder); }
    bool hasChildren(const QString& folder) const { return !m_children.value(folder).isEmpty(); }
    bool isExpanded(const QString& folder) const { return m_expanded.contains(folder); }
    // The root row, then the expanded subtrees depth first.
    QList<FolderPickerRow> rows() const;
    // The picked folder, none until a row is tapped.
    const std::optional<QString>& picked() const { return m_picked; }

    // A tap on a row: picks it; a second tap on the same row within kDoubleTapMs also toggles a folder
    // that has children. Answers whether the rows changed (a toggle).
    bool tap(const QString& folder);
    void toggle(const QString& folder);

private:
    void walk(const QString& parent, int depth, const QList<bool>& flags, QList<FolderPickerRow>& rows) const;

    QHash<QString, QStringList> m_children;
    QSet<QString> m_expanded;
    std::optional<QString> m_picked;
    std::optional<QString> m_lastTapPath;
    qint64 m_lastTapTime = 0;
    const kit::Scheduler* m_clock;
};

// Draws the guide lines of a row of `depth` (>= 1) in a box of `size`: one level is 18 px wide; 1-px
// strokes in `color`, on half-pixel centres.
void paintTreeLines(QPainter& painter, const QSize& size, const QColor& color, int depth, const QList<bool>& flags,
                    bool last);

} // namespace velumo
