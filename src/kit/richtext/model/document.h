#pragma once
// A rich-text document: a root node of type "page" whose children are the top-level blocks. It changes
// only by applying operations (operation.h), normally through a Transaction and an EditorState.
//
// Failures: applying an operation whose path does not lead to a node (or, for an insertion, to a place
// under an existing parent) throws DocumentError and leaves the document as it was before that operation.
// Inserting a node whose id (or a descendant's) is already in the document throws too: ids are unique.
// Transactions built against the document they are applied to never do this.

#include "kit/error.h"
#include "kit/richtext/model/node.h"
#include "kit/richtext/model/operation.h"

#include <QHash>
#include <memory>

namespace velumo::kit::richtext {

VELUMO_EXCEPTION(DocumentError);

class Document {
public:
    // A document whose page holds these top-level nodes.
    explicit Document(NodeList children = {});
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const Node& root() const { return *m_root; }
    // The node at a path ([] is the root), or nullptr.
    const Node* nodeAt(const Path& path) const { return m_root->descendant(path); }
    // The living node with this id, or nullptr.
    const Node* nodeById(NodeId id) const { return m_byId.value(id); }
    // The top-level nodes.
    const NodeList& blocks() const { return m_root->children(); }

    void apply(const Operation& op);

    // A deep copy with the same ids.
    std::unique_ptr<Document> clone() const;
    // Same tree, ids included.
    bool sameContent(const Document& other) const { return m_root->sameTree(*other.m_root); }

private:
    explicit Document(NodePtr root);
    Node& nodeForChange(const Path& path);
    bool holdsLivingId(const Node& node) const;
    void index(const Node& node);
    void unindex(const Node& node);

    NodePtr m_root;
    QHash<NodeId, const Node*> m_byId;
};

} // namespace velumo::kit::richtext
