/*
 * Implements the node tree: creation, navigation, copying, and the child list changes that
 * Document drives. Parents own children through unique_ptr and children point back with m_parent,
 * which insertChildren() sets and takeChildren() clears. These two neither stamp revisions nor
 * check ranges, so the caller must pass a valid range and call touch() itself.
 */
#include "kit/richtext/model/node.h"

#include <QStringList>
#include <atomic>

namespace velumo::kit::richtext {

namespace {

const QString kDelta = QStringLiteral("delta");

NodeId mintId()
{
    static std::atomic<NodeId> next{1};
    // Relaxed order is enough: the numbers need only be unique, and no other data is published
    // through them.
    return next.fetch_add(1, std::memory_order_relaxed);
}

quint64 mintRevision()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

Node::Node(NodeId id, QString type, Attributes attributes)
    : m_id(id), m_type(std::move(type)), m_attributes(std::move(attributes)), m_revision(mintRevision())
{
}

// One stamp is shared by the node and all its ancestors, while siblings keep theirs. After a
// change in one table cell, the cell, its table and the page have a new revision, but other blocks
// do not.
void Node::touch()
{
    const quint64 revision = mintRevision();
    for (Node* node = this; node; node = node->m_parent)
        node->m_revision = revision;
}

Node::~Node() = default;

NodePtr Node::create(const QString& type, const Attributes& attributes, NodeList children)
{
    NodePtr node(new Node(mintId(), type, attributes));
    node->insertChildren(0, std::move(children));
    return node;
}

bool Node::hasDelta() const
{
    return m_attributes.value(kDelta).isList();
}

// Parsed from the attribute on every call; keep the result when it is needed more than once.
Delta Node::delta() const
{
    return Delta::fromValue(m_attributes.value(kDelta));
}

Node* Node::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_children[std::size_t(index)].get();
}

int Node::index() const
{
    if (!m_parent)
        return -1;
    const NodeList& siblings = m_parent->m_children;
    const int hint = m_indexHint.load(std::memory_order_relaxed);
    // The hint may be stale, since changes among the siblings do not update it, so it counts only
    // if this node is really there. If a node with hint 4 moves to 5 because a sibling was
    // inserted before it, the search below finds 5 and stores it.
    if (hint < int(siblings.size()) && siblings[std::size_t(hint)].get() == this)
        return hint;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            m_indexHint.store(int(i), std::memory_order_relaxed);
            return int(i);
        }
    }
    return -1;
}

Path Node::path() const
{
    Path path;
    // Climbs to the root, so indices are prepended; the root itself gives an empty path.
    for (const Node* node = this; node->m_parent; node = node->m_parent)
        path.prepend(node->index());
    return path;
}

Node* Node::descendant(const Path& path) const
{
    const Node* node = this;
    for (int index : path) {
        node = node->child(index);
        if (!node)
            return nullptr;
    }
    return const_cast<Node*>(node);
}

Node* Node::previousSibling() const
{
    // For a first child this asks for index -1, which child() answers with nullptr.
    return m_parent ? m_parent->child(index() - 1) : nullptr;
}

Node* Node::nextSibling() const
{
    return m_parent ? m_parent->child(index() + 1) : nullptr;
}

NodePtr Node::clone() const
{
    NodePtr copy(new Node(m_id, m_type, m_attributes));
    NodeList children;
    children.reserve(m_children.size());
    for (const NodePtr& child : m_children)
        children.push_back(child->clone());
    copy->insertChildren(0, std::move(children));
    // The constructor minted a new revision; the original's is put back because the content is
    // equal.
    copy->m_revision = m_revision;
    return copy;
}

// Revisions are not compared, so trees with different edit histories can still be the same.
bool Node::sameTree(const Node& other) const
{
    if (m_id != other.m_id || m_type != other.m_type || m_attributes != other.m_attributes
        || m_children.size() != other.m_children.size())
        return false;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (!m_children[i]->sameTree(*other.m_children[i]))
            return false;
    }
    return true;
}

QString Node::debugText() const
{
    QString text = m_type + QLatin1Char('#') + QString::number(m_id) + Value(m_attributes).debugText();
    if (!m_children.empty()) {
        QStringList children;
        for (const NodePtr& child : m_children)
            children.append(child->debugText());
        text += QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return text;
}

void Node::insertChildren(int index, NodeList nodes)
{
    // Parent and hint are set while nodes still holds the pointers; the insertion below moves them
    // out. The nodes themselves stay at their addresses, so raw pointers to them remain valid.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->m_parent = this;
        nodes[i]->m_indexHint.store(index + int(i), std::memory_order_relaxed);
    }
    m_children.insert(m_children.begin() + index, std::make_move_iterator(nodes.begin()),
                      std::make_move_iterator(nodes.end()));
}

NodeList Node::takeChildren(int index, int count)
{
    NodeList taken;
    auto first = m_children.begin() + index;
    auto last = first + count;
    for (auto it = first; it != last; ++it) {
        (*it)->m_parent = nullptr;
        taken.push_back(std::move(*it));
    }
    // Removes the emptied pointers, so that m_children never keeps a null entry.
    m_children.erase(first, last);
    return taken;
}

} // namespace velumo::kit::richtext
