/*
 * Runs transactions against the document and keeps selection, toggled style and undo history
 * consistent with it. apply(), undo() and redo() all end in applyOperations(), which fixes the
 * order: event, operations, selection, history, event. Undo and redo move one item between the two
 * histories by applying its inverse.
 */
#include "kit/richtext/model/editor_state.h"

namespace velumo::kit::richtext {

EditorState::EditorState(std::unique_ptr<Document> document, UndoManager undoManager, QObject* parent)
    : QObject(parent), m_document(std::move(document)), m_undo(std::move(undoManager))
{
    if (!m_document)
        m_document = std::make_unique<Document>();
}

EditorState::~EditorState() = default;

void EditorState::apply(const Transaction& transaction, ApplyOptions options, bool skipHistoryDebounce,
                        bool withUpdateSelection)
{
    applyOperations(transaction, options, skipHistoryDebounce, withUpdateSelection);
}

void EditorState::applyOperations(const Transaction& transaction, ApplyOptions options, bool skipHistoryDebounce,
                                  bool withUpdateSelection)
{
    Q_ASSERT(&transaction.document() == m_document.get());
    Q_EMIT transactionEvent(TransactionTime::before, transaction);
    // Copied now because setSelection() below overwrites m_selection, and the history needs both.
    const std::optional<Selection> before = m_selection;
    for (const Operation& op : transaction.operations())
        m_document->apply(op);
    // Set only after the operations, because it refers to the changed document. Without an
    // after-selection the current one stays.
    if (withUpdateSelection && transaction.afterSelection())
        setSelection(transaction.afterSelection(), SelectionReason::transaction);
    if (options.recordUndo)
        m_undo.record(transaction.operations(), before, m_selection, skipHistoryDebounce);
    Q_EMIT transactionEvent(TransactionTime::after, transaction);
}

bool EditorState::undo()
{
    if (!m_editable || !m_undo.canUndo())
        return false;
    UndoItem item = m_undo.takeUndo();
    Transaction transaction(*m_document);
    for (Operation& op : UndoManager::inverted(item.operations))
        transaction.add(std::move(op));
    transaction.setAfterSelection(item.beforeSelection);
    // Recording is off because the item is moved to the redo history by hand. This bypasses the
    // virtual apply(), so options changed by a subclass do not matter here.
    applyOperations(transaction, {false}, false, true);
    // The redo item holds the operations just applied, with the selections swapped. Undoing an
    // insertion stores a deletion, which redo() inverts into the insertion again.
    m_undo.pushRedo(UndoItem{transaction.operations(), item.afterSelection, item.beforeSelection, true, 0});
    return true;
}

bool EditorState::redo()
{
    if (!m_editable || !m_undo.canRedo())
        return false;
    UndoItem item = m_undo.takeRedo();
    Transaction transaction(*m_document);
    for (Operation& op : UndoManager::inverted(item.operations))
        transaction.add(std::move(op));
    transaction.setAfterSelection(item.beforeSelection);
    applyOperations(transaction, {false}, false, true);
    // The mirror image of undo(): the inverse goes back to the undo history, ready to be inverted
    // once more.
    m_undo.pushUndo(UndoItem{transaction.operations(), item.afterSelection, item.beforeSelection, true, 0});
    return true;
}

void EditorState::setSelection(std::optional<Selection> selection, SelectionReason reason, Attributes extraInfo)
{
    // Compared before the assignment. Setting an equal selection keeps the toggled style but still
    // emits selectionChanged, as reason or extra information may differ.
    const bool moved = selection != m_selection;
    m_selection = std::move(selection);
    m_selectionReason = reason;
    m_selectionExtraInfo = std::move(extraInfo);
    if (moved)
        clearToggledStyle();
    Q_EMIT selectionChanged();
}

void EditorState::setToggledStyle(const QString& key, const Value& value)
{
    m_toggledStyle.set(key, value);
    Q_EMIT toggledStyleChanged();
}

void EditorState::clearToggledStyle()
{
    if (m_toggledStyle.isEmpty())
        return;
    m_toggledStyle = Attributes();
    Q_EMIT toggledStyleChanged();
}

// The switch blocks undo() and redo(); apply() does not consult it.
void EditorState::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    Q_EMIT editableChanged(editable);
}

} // namespace velumo::kit::richtext
