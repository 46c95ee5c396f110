/*
 * Groups recorded operations into undo items by time and computes the operations that revert them.
 * Only the last item can grow, and only while it is unsealed.
 */
#include "kit/richtext/model/undo_manager.h"

#include <QElapsedTimer>

namespace velumo::kit::richtext {

namespace {

qint64 steadyMilliseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

} // namespace

// An empty clock selects the built-in timer, which counts from its first use and is shared by all
// managers.
UndoManager::UndoManager(Clock clock, qint64 mergeWindow)
    : m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds)), m_mergeWindow(mergeWindow)
{
}

void UndoManager::record(const QList<Operation>& operations, const std::optional<Selection>& before,
                         const std::optional<Selection>& after, bool skipDebounce)
{
    if (operations.isEmpty())
        return;
    const qint64 now = m_clock();
    m_redo.clear();
    // The window runs from the latest record, not from the item's start: with 1000 ms, records at
    // 0, 900 and 1800 form one item, and one at 2801 starts another.
    if (!m_undo.isEmpty() && !m_undo.last().sealed && now - m_undo.last().lastRecorded <= m_mergeWindow) {
        UndoItem& item = m_undo.last();
        item.operations += operations;
        // beforeSelection stays that of the first record, so the item spans the whole group.
        item.afterSelection = after;
        item.lastRecorded = now;
    } else {
        // Keeps later edits from joining this item if undoing the newer one makes it last again.
        if (!m_undo.isEmpty())
            m_undo.last().sealed = true;
        m_undo.append(UndoItem{operations, before, after, false, now});
    }
    if (skipDebounce)
        m_undo.last().sealed = true;
}

void UndoManager::seal()
{
    if (!m_undo.isEmpty())
        m_undo.last().sealed = true;
}

void UndoManager::clear()
{
    m_undo.clear();
    m_redo.clear();
}

// Later operations may rest on paths that earlier ones created, so the last is reverted first.
QList<Operation> UndoManager::inverted(const QList<Operation>& operations)
{
    QList<Operation> result;
    result.reserve(operations.size());
    for (auto it = operations.crbegin(); it != operations.crend(); ++it)
        result.append(invert(*it));
    return result;
}

} // namespace velumo::kit::richtext
