/*
 * Applies operations to the node tree and keeps m_byId, the map from id to node, in step with it.
 * Each operation first resolves its path and throws if that fails, then changes the tree and
 * stamps the changed node, or the parent for insertions and deletions, with touch(). Nodes enter
 * and leave the map as whole subtrees.
 */
#include "kit/richtext/model/document.h"

namespace velumo::kit::richtext {

Document::Document(NodeList children) : Document(Node::create(QStringLiteral("page"), {}, std::move(children))) {}

Document::Document(NodePtr root) : m_root(std::move(root))
{
    index(*m_root);
}

std::unique_ptr<Document> Document::clone() const
{
    return std::unique_ptr<Document>(new Document(m_root->clone()));
}

Node& Document::nodeForChange(const Path& path)
{
    Node* node = m_root->descendant(path);
    // The root is refused as well: it has no parent to be deleted from, and its type and
    // attributes stay fixed.
    if (!node || path.isEmpty())
        throw DocumentError(QStringLiteral("no node at %1").arg(pathText(path)));
    return *node;
}

void Document::apply(const Operation& op)
{
    if (const auto* insert = std::get_if<InsertNodes>(&op)) {
        Node* parent = insert->path.isEmpty() ? nullptr : m_root->descendant(parentPath(insert->path));
        // The last path element is the place among the parent's children: [2, 0] inserts before
        // the first child of block 2. A place equal to childCount() appends.
        const int at = insert->path.isEmpty() ? -1 : insert->path.last();
        if (!parent || at < 0 || at > parent->childCount())
            throw DocumentError(QStringLiteral("cannot insert at %1").arg(pathText(insert->path)));
        // All ids are checked before the first change, so a throw leaves tree and map untouched.
        for (const NodeSnapshot& snapshot : insert->nodes) {
            if (holdsLivingId(*snapshot))
                throw DocumentError(QStringLiteral("node %1 is already in the document").arg(snapshot->id()));
        }
        NodeList nodes;
        for (const NodeSnapshot& snapshot : insert->nodes) {
            // The operation keeps its snapshot; the document gets a clone with the same ids.
            nodes.push_back(snapshot->clone());
            index(*nodes.back());
        }
        parent->insertChildren(at, std::move(nodes));
        parent->touch();
    } else if (const auto* remove = std::get_if<DeleteNodes>(&op)) {
        Node& first = nodeForChange(remove->path);
        // Fetched before takeChildren(), which clears the parent pointer of the taken nodes.
        Node* parent = first.parent();
        const int at = remove->path.last();
        // Capped at the siblings that exist: with 5 children, place 3 and 4 nodes, 2 are deleted.
        const int count = std::min<int>(int(remove->nodes.size()), parent->childCount() - at);
        for (NodePtr& node : parent->takeChildren(at, count))
            unindex(*node);
        parent->touch();
    } else if (const auto* update = std::get_if<UpdateAttributes>(&op)) {
        Node& node = nodeForChange(update->path);
        node.m_attributes = node.m_attributes.merged(update->newAttributes);
        node.touch();
    } else if (const auto* change = std::get_if<UpdateType>(&op)) {
        Node& node = nodeForChange(change->path);
        node.m_type = change->newType;
        node.touch();
    }
}

bool Document::holdsLivingId(const Node& node) const
{
    if (m_byId.contains(node.id()))
        return true;
    for (const NodePtr& child : node.children()) {
        if (holdsLivingId(*child))
            return true;
    }
    return false;
}

void Document::index(const Node& node)
{
    m_byId.insert(node.id(), &node);
    for (const NodePtr& child : node.children())
        index(*child);
}

void Document::unindex(const Node& node)
{
    m_byId.remove(node.id());
    for (const NodePtr& child : node.children())
        unindex(*child);
}

} // namespace velumo::kit::richtext
