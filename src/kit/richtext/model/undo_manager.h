#pragma once
// Undo and redo history of an editor state. An item is a list of operations as they were applied
// (forward), with the selections before and after. Successive recorded transactions join the last item
// while it is not sealed and the previous one was recorded at most mergeWindow milliseconds earlier;
// seal() or a skipped debounce ends the item, so the next transaction starts a new one. Recording empties
// the redo stack.
//
// An item on the redo stack holds the operations that undo applied (the inverse of the undone item, in
// the order applied); redoing applies their inverses in reverse order. The clock is injectable for tests.

#include "kit/richtext/model/operation.h"
#include "kit/richtext/model/position.h"

#include <QList>
#include <functional>
#include <optional>

namespace velumo::kit::richtext {

struct UndoItem {
    QList<Operation> operations;
    std::optional<Selection> beforeSelection;
    std::optional<Selection> afterSelection;
    bool sealed = false;
    qint64 lastRecorded = 0;
};

class UndoManager {
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic
    static constexpr qint64 kDefaultMergeWindow = 1000;

    explicit UndoManager(Clock clock = {}, qint64 mergeWindow = kDefaultMergeWindow);

    const QList<UndoItem>& undoStack() const { return m_undo; }
    const QList<UndoItem>& redoStack() const { return m_redo; }
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }

    // Records applied operations; nothing for an empty list.
    void record(const QList<Operation>& operations, const std::optional<Selection>& before,
                const std::optional<Selection>& after, bool skipDebounce = false);
    // Ends the last undo item, so that the next record starts a new one.
    void seal();
    void clear();

    // The transaction of undo() and redo(): the inverses of an item's operations in reverse order.
    static QList<Operation> inverted(const QList<Operation>& operations);

private:
    friend class EditorState;
    UndoItem takeUndo() { return m_undo.takeLast(); }
    UndoItem takeRedo() { return m_redo.takeLast(); }
    void pushUndo(UndoItem item) { m_undo.append(std::move(item)); }
    void pushRedo(UndoItem item) { m_redo.append(std::move(item)); }

    Clock m_clock;
    qint64 m_mergeWindow;
    QList<UndoItem> m_undo;
    QList<UndoItem> m_redo;
};

} // namespace velumo::kit::richtext
