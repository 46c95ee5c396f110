/*
 * Turns edit requests into operations that hold both the old and the new state. The structure and
 * attribute builders look up the node first, take the old state from it and pass the operation to
 * add(). Text edits run through editText() and setDelta() into updateAttributes(), where
 * successive edits of one node are folded. Reads go to the document itself until there is an
 * operation, then to a scratch clone that must stay in step with m_operations.
 */
#include "kit/richtext/model/transaction.h"

namespace velumo::kit::richtext {

namespace {

const QString kDelta = QStringLiteral("delta");

} // namespace

Transaction::Transaction(const Document& document) : m_document(&document) {}

// Copies share nothing mutable: the scratch document is rebuilt on demand.
Transaction::Transaction(const Transaction& other)
    : m_document(other.m_document), m_operations(other.m_operations), m_afterSelection(other.m_afterSelection)
{
}

Transaction& Transaction::operator=(const Transaction& other)
{
    m_document = other.m_document;
    m_operations = other.m_operations;
    m_afterSelection = other.m_afterSelection;
    // The old scratch reflects the operations just replaced; the next read builds a new one.
    m_scratch.reset();
    return *this;
}

// Const for callers, yet it may fill the mutable scratch. The clone replays the recorded
// operations once; after that add() and the folding in updateAttributes() keep it current.
const Node* Transaction::nodeAt(const Path& path) const
{
    if (m_operations.isEmpty())
        return m_document->nodeAt(path);
    if (!m_scratch) {
        m_scratch = m_document->clone();
        for (const Operation& op : m_operations)
            m_scratch->apply(op);
    }
    return m_scratch->nodeAt(path);
}

// The empty path is refused, so the root cannot be deleted or changed through the builders, and
// deleteNodes() can count on a parent.
const Node& Transaction::requireNode(const Path& path) const
{
    const Node* node = path.isEmpty() ? nullptr : nodeAt(path);
    if (!node)
        throw DocumentError(QStringLiteral("no node at the given path"));
    return *node;
}

void Transaction::add(Operation op)
{
    // Must come before the move below, which leaves op unusable. If applying throws, the operation
    // is not recorded either.
    if (m_scratch)
        m_scratch->apply(op);
    m_operations.append(std::move(op));
}

void Transaction::insertNode(const Path& path, NodePtr node)
{
    NodeList nodes;
    nodes.push_back(std::move(node));
    insertNodes(path, std::move(nodes));
}

void Transaction::insertNodes(const Path& path, NodeList nodes)
{
    if (nodes.empty())
        return;
    const Node* parent = path.isEmpty() ? nullptr : nodeAt(parentPath(path));
    // An index equal to the child count is allowed and appends: with 3 children, 3 is valid and 4
    // throws.
    if (!parent || path.last() < 0 || path.last() > parent->childCount())
        throw DocumentError(QStringLiteral("no place for a node at the given path"));
    QList<NodeSnapshot> snapshots;
    for (NodePtr& node : nodes)
        snapshots.append(NodeSnapshot(std::move(node)));
    add(InsertNodes{path, snapshots});
}

void Transaction::deleteNodes(const Path& path, int count)
{
    const Node& first = requireNode(path);
    const Node* parent = first.parent();
    // With 5 children, a path ending in 3 and a count of 10, only 2 nodes are deleted.
    count = std::min(count, parent->childCount() - path.last());
    if (count <= 0)
        return;
    QList<NodeSnapshot> snapshots;
    // Clones are taken because the nodes belong to the tree being read, while the operation needs
    // its own copies for undo.
    for (int i = 0; i < count; ++i)
        snapshots.append(NodeSnapshot(parent->child(path.last() + i)->clone()));
    add(DeleteNodes{path, snapshots});
}

void Transaction::updateAttributes(const Path& path, const Attributes& attributes)
{
    const Node& node = requireNode(path);
    Attributes oldValues;
    Attributes newValues;
    for (const auto& [key, value] : attributes) {
        // An absent key reads as null, so removing a key that is not there counts as no change.
        const Value& current = node.attribute(key);
        if (current == value)
            continue;
        oldValues.set(key, current);
        newValues.set(key, value);
    }
    if (newValues.isEmpty())
        return;

    // A text edit that follows a text edit of the same node folds into it: one operation per stretch.
    if (!m_operations.isEmpty() && newValues.keys() == QStringList{kDelta}) {
        if (auto* last = std::get_if<UpdateAttributes>(&m_operations.last());
            last && last->path == path && last->newAttributes.keys() == QStringList{kDelta}) {
            // The old text of the first edit stays: "a" to "ab" and then "ab" to "abc" becomes "a"
            // to "abc".
            last->newAttributes = newValues;
            // The scratch already holds the earlier edit, so it gets only this latest step.
            if (m_scratch)
                m_scratch->apply(UpdateAttributes{path, oldValues, newValues});
            // Edits that cancel out, such as typing a letter and deleting it again, leave no
            // operation behind.
            if (last->newAttributes == last->oldAttributes)
                m_operations.removeLast();
            return;
        }
    }
    add(UpdateAttributes{path, oldValues, newValues});
}

void Transaction::updateType(const Path& path, const QString& type)
{
    const Node& node = requireNode(path);
    if (node.type() != type)
        add(UpdateType{path, node.type(), type});
}

void Transaction::editText(const Path& path, const std::function<void(Delta&)>& edit)
{
    // A copy is edited, so the node stays as it is until setDelta() records the difference.
    Delta delta = requireNode(path).delta();
    edit(delta);
    setDelta(path, delta);
}

void Transaction::setDelta(const Path& path, const Delta& delta)
{
    updateAttributes(path, {{kDelta, delta.toValue()}});
}

void Transaction::insertText(const Path& path, int offset, const QString& text, const Attributes& attributes)
{
    editText(path, [&](Delta& delta) { delta.insert(offset, text, attributes); });
}

void Transaction::deleteText(const Path& path, int offset, int length)
{
    editText(path, [&](Delta& delta) { delta.remove(offset, length); });
}

void Transaction::replaceText(const Path& path, int offset, int length, const QString& text,
                              const Attributes& attributes)
{
    editText(path, [&](Delta& delta) {
        // Removal goes first; after an insertion at the same offset it would hit the new text.
        delta.remove(offset, length);
        delta.insert(offset, text, attributes);
    });
}

void Transaction::formatText(const Path& path, int offset, int length, const Attributes& attributes)
{
    editText(path, [&](Delta& delta) { delta.format(offset, length, attributes); });
}

} // namespace velumo::kit::richtext
