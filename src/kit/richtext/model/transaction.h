#pragma once
// A Transaction collects operations against one document, to be applied together (by an EditorState) as
// one change: one pair of transaction events and at most one step of undo history. Builders read the
// document as the operations collected so far leave it, so several edits of one node in one transaction
// compose. Nothing changes in the document until the transaction is applied.
//
// A Transaction refers to the document it was made for and must not outlive it.

#include "kit/richtext/model/document.h"
#include "kit/richtext/model/operation.h"
#include "kit/richtext/model/position.h"

#include <QList>
#include <memory>
#include <optional>

namespace velumo::kit::richtext {

class Transaction {
public:
    explicit Transaction(const Document& document);
    Transaction(const Transaction& other);
    Transaction& operator=(const Transaction& other);

    const Document& document() const { return *m_document; }
    const QList<Operation>& operations() const { return m_operations; }
    bool isEmpty() const { return m_operations.isEmpty(); }

    // The selection to set once the transaction is applied; none keeps the selection.
    const std::optional<Selection>& afterSelection() const { return m_afterSelection; }
    void setAfterSelection(std::optional<Selection> selection) { m_afterSelection = std::move(selection); }

    // The node at path as the operations so far leave it, or nullptr.
    const Node* nodeAt(const Path& path) const;

    // Adds an operation as it stands (an undo step's inverted operations, for instance).
    void add(Operation op);

    // Structure. Throws DocumentError when the path does not lead to a node (or to a place for one).
    void insertNode(const Path& path, NodePtr node);
    void insertNodes(const Path& path, NodeList nodes);
    void deleteNode(const Path& path) { deleteNodes(path, 1); }
    // Deletes count siblings from path on (fewer when the parent has fewer).
    void deleteNodes(const Path& path, int count);
    // Merges attributes into the node's (null removes a key); keys whose value would not change are left
    // out, and nothing is recorded when no key changes.
    void updateAttributes(const Path& path, const Attributes& attributes);
    // Changes the node's type, keeping its id, attributes and children; nothing when it already has it.
    void updateType(const Path& path, const QString& type);

    // Text of a node (its "delta"; a node without one counts as empty text). Offsets are clamped.
    void setDelta(const Path& path, const Delta& delta);
    void insertText(const Path& path, int offset, const QString& text, const Attributes& attributes = {});
    void deleteText(const Path& path, int offset, int length);
    void replaceText(const Path& path, int offset, int length, const QString& text,
                     const Attributes& attributes = {});
    // Merges attributes into the runs of a range; a null value removes that key.
    void formatText(const Path& path, int offset, int length, const Attributes& attributes);

private:
    const Node& requireNode(const Path& path) const;
    void editText(const Path& path, const std::function<void(Delta&)>& edit);

    const Document* m_document;
    QList<Operation> m_operations;
    std::optional<Selection> m_afterSelection;
    // The document with the operations so far applied; made on the first read after an operation.
    mutable std::shared_ptr<Document> m_scratch;
};

} // namespace velumo::kit::richtext
