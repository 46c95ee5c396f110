#pragma once
// The editing state of one rich-text document: the document, the selection (with the reason of its last
// change and extra information for the view), the pending toggled style for the next typed text, the
// editable switch and the undo history. Every change of the document goes through apply().
//
// Events: transactionEvent is emitted twice for every applied transaction, before its operations are
// applied and after (the selection is already updated then). Signals are emitted synchronously on the
// state's thread; a listener must not apply a transaction from inside an event, only defer one (for
// example with QMetaObject::invokeMethod and Qt::QueuedConnection). UI thread only.

#include "kit/richtext/model/document.h"
#include "kit/richtext/model/transaction.h"
#include "kit/richtext/model/undo_manager.h"

#include <QObject>
#include <memory>
#include <optional>

namespace velumo::kit::richtext {

struct ApplyOptions {
    // Record the transaction in the undo history (false: no item recorded, the current one not sealed).
    bool recordUndo = true;
};

enum class TransactionTime { before, after };

class EditorState : public QObject {
    Q_OBJECT

public:
    explicit EditorState(std::unique_ptr<Document> document, UndoManager undoManager = UndoManager(),
                         QObject* parent = nullptr);
    ~EditorState() override;

    const Document& document() const { return *m_document; }
    // A new transaction on this state's document.
    Transaction transaction() const { return Transaction(*m_document); }

    // Applies the transaction: emits the "before" event, applies its operations, sets its after-selection
    // (unless withUpdateSelection is false), records it in the undo history as the options say (a skipped
    // debounce seals the item it joined), emits the "after" event. Subclasses may change the options.
    virtual void apply(const Transaction& transaction, ApplyOptions options = {}, bool skipHistoryDebounce = false,
                       bool withUpdateSelection = true);

    const UndoManager& undoManager() const { return m_undo; }
    UndoManager& undoManager() { return m_undo; }
    // Undoes the last undo item (false when there is none or the state is not editable); its
    // before-selection comes back.
    bool undo();
    // Redoes the last undone item (false when there is none or the state is not editable).
    bool redo();

    const std::optional<Selection>& selection() const { return m_selection; }
    SelectionReason selectionReason() const { return m_selectionReason; }
    const Attributes& selectionExtraInfo() const { return m_selectionExtraInfo; }
    // Sets the selection and notifies; a changed selection drops the pending toggled style.
    void setSelection(std::optional<Selection> selection, SelectionReason reason = SelectionReason::uiEvent,
                      Attributes extraInfo = {});

    // Marks that the next typed text takes (true) or leaves out (false) a mark; cleared when the
    // selection moves.
    const Attributes& toggledStyle() const { return m_toggledStyle; }
    void setToggledStyle(const QString& key, const Value& value);
    void clearToggledStyle();

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

Q_SIGNALS:
    void transactionEvent(velumo::kit::richtext::TransactionTime time,
                          const velumo::kit::richtext::Transaction& transaction);
    void selectionChanged();
    void toggledStyleChanged();
    void editableChanged(bool editable);

protected:
    void applyOperations(const Transaction& transaction, ApplyOptions options, bool skipHistoryDebounce,
                         bool withUpdateSelection);

private:
    std::unique_ptr<Document> m_document;
    UndoManager m_undo;
    std::optional<Selection> m_selection;
    SelectionReason m_selectionReason = SelectionReason::uiEvent;
    Attributes m_selectionExtraInfo;
    Attributes m_toggledStyle;
    bool m_editable = true;
};

} // namespace velumo::kit::richtext
