#pragma once
// One node of a rich-text document: a type ("paragraph", "heading", "table/cell", …), an ordered attribute
// map, ordered children and an id. A node's text is its attribute "delta" (see delta.h).
//
// Ids: every node made with create() gets a new id from a process-wide counter, so an id is never reused;
// clone() keeps the ids, which is how a deleted node comes back as the same node on undo. A node's id
// does not change while it lives, also not when its type or attributes change.
//
// Ownership: a parent owns its children. Nodes inside a Document change only through the Document (see
// document.h); a Node* into a document stays valid until that node is deleted from it.

#include "kit/richtext/model/delta.h"
#include "kit/richtext/model/position.h"
#include "kit/richtext/model/value.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace velumo::kit::richtext {

using NodeId = quint64;

class Node;
using NodePtr = std::unique_ptr<Node>;
using NodeList = std::vector<NodePtr>;

class Node {
public:
    static NodePtr create(const QString& type, const Attributes& attributes = {}, NodeList children = {});

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    NodeId id() const { return m_id; }
    const QString& type() const { return m_type; }
    const Attributes& attributes() const { return m_attributes; }
    const Value& attribute(const QString& key) const { return m_attributes.value(key); }

    // Whether the node has attributed text (its "delta" is a list).
    bool hasDelta() const;
    // Its attributed text; empty when it has none.
    Delta delta() const;

    Node* parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    Node* child(int index) const;
    const NodeList& children() const { return m_children; }
    // The index among the parent's children; -1 for a node without parent.
    int index() const;
    // The child indices from the root.
    Path path() const;
    // The node at a path relative to this one (the node itself for []), or nullptr.
    Node* descendant(const Path& path) const;
    Node* previousSibling() const;
    Node* nextSibling() const;

    // A stamp that changes whenever the node, its attributes or anything below it change in a document
    // (a process-wide counter); a clone keeps it. Equal id and revision mean equal content.
    quint64 revision() const { return m_revision; }

    // A deep copy with the same ids and no parent.
    NodePtr clone() const;
    // The same type, attributes, ids and children, recursively.
    bool sameTree(const Node& other) const;
    // A compact debug form: type, id, attributes and children.
    QString debugText() const;

private:
    friend class Document;
    Node(NodeId id, QString type, Attributes attributes);

    void insertChildren(int index, NodeList nodes);
    NodeList takeChildren(int index, int count);
    // A new revision for this node and its ancestors.
    void touch();

    NodeId m_id;
    QString m_type;
    Attributes m_attributes;
    quint64 m_revision;
    Node* m_parent = nullptr;
    NodeList m_children;
    // Where index() last found the node among its siblings (or where it was inserted): checked first, so
    // that walking a long page block by block does not search the page for each block.
    mutable std::atomic<int> m_indexHint{0};
};

// A snapshot of a node held by an operation; shared, never changed.
using NodeSnapshot = std::shared_ptr<const Node>;

} // namespace velumo::kit::richtext
