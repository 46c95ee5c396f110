/*
 * Steps through the node tree by parent, sibling and first or last child, keeping no state between
 * calls. The text-node walks repeat the pre-order steps until a node has a delta, and the first
 * and last caret positions start from the document's outer blocks and fall back on those walks.
 * The cell and whole-block helpers read only a node's attributes and shape. Returned nodes stay
 * owned by the tree.
 */
#include "kit/richtext/view/text_navigation.h"

namespace velumo::kit::richtext {

namespace {

// The sibling after node, found through its index once (siblings are a vector, so walking up is cheap).
const Node* siblingAt(const Node& node, int delta)
{
    // The walks count on child() giving nullptr for an index of -1 or one past the last child. The
    // root has no parent and so no siblings.
    const Node* parent = node.parent();
    return parent ? parent->child(node.index() + delta) : nullptr;
}

const Node* lastDescendant(const Node* node)
{
    while (node->childCount() > 0)
        node = node->child(node->childCount() - 1);
    return node;
}

} // namespace

const Node* nextInPreorder(const Node& node)
{
    if (node.childCount() > 0)
        return node.child(0);
    // Climbs until an ancestor has a next sibling: from the last leaf of one block this reaches
    // the following block. The root ends the climb.
    for (const Node* current = &node; current->parent(); current = current->parent()) {
        if (const Node* next = siblingAt(*current, 1))
            return next;
    }
    return nullptr;
}

const Node* previousInPreorder(const Node& node)
{
    const Node* parent = node.parent();
    if (!parent)
        return nullptr;
    if (const Node* previous = siblingAt(node, -1))
        return lastDescendant(previous);
    // The root itself is never returned, so the first top-level block has nothing before it.
    return parent->parent() ? parent : nullptr;
}

const Node* nextTextNode(const Node& node)
{
    for (const Node* next = nextInPreorder(node); next; next = nextInPreorder(*next)) {
        if (next->hasDelta())
            return next;
    }
    return nullptr;
}

const Node* previousTextNode(const Node& node)
{
    for (const Node* previous = previousInPreorder(node); previous; previous = previousInPreorder(*previous)) {
        if (previous->hasDelta())
            return previous;
    }
    return nullptr;
}

std::optional<Position> firstTextPosition(const Document& document)
{
    if (document.blocks().empty())
        return std::nullopt;
    const Node* first = document.blocks().front().get();
    if (!first->hasDelta())
        first = nextTextNode(*first);
    if (!first)
        return std::nullopt;
    return Position{first->path(), 0};
}

std::optional<Position> lastTextPosition(const Document& document)
{
    if (document.blocks().empty())
        return std::nullopt;
    const Node* last = lastDescendant(document.blocks().back().get());
    if (!last->hasDelta())
        last = previousTextNode(*last);
    if (!last)
        return std::nullopt;
    return Position{last->path(), textLength(*last)};
}

const Node* tableCellOf(const Node* node)
{
    for (; node; node = node->parent()) {
        if (node->type() == QLatin1String("table/cell"))
            return node;
    }
    return nullptr;
}

QPoint tableCellPosition(const Node& cell)
{
    // Without an integer value a coordinate counts as 0, so in tableCellIndex a child lacking both
    // matches (0, 0).
    return QPoint(int(cell.attribute(QStringLiteral("colPosition")).integer().value_or(0)),
                  int(cell.attribute(QStringLiteral("rowPosition")).integer().value_or(0)));
}

int tableCellIndex(const Node& table, int column, int row)
{
    for (int i = 0; i < table.childCount(); ++i) {
        if (tableCellPosition(*table.child(i)) == QPoint(column, row))
            return i;
    }
    return -1;
}

int textLength(const Node& node)
{
    return node.hasDelta() ? node.delta().length() : 0;
}

bool isWholeBlock(const Node& node)
{
    return !node.hasDelta() && node.childCount() == 0;
}

const Node* selectedBlock(const Document& document, const std::optional<Selection>& selection)
{
    if (!selection || selection->isCollapsed() || !selection->isSingleNode())
        return nullptr;
    const Selection normal = selection->normalized();
    if (normal.start.offset != 0 || normal.end.offset != 1)
        return nullptr;
    const Node* node = document.nodeAt(normal.start.path);
    // Offsets 0 to 1 in a text node select a character, so the node's shape decides here; the
    // parent test keeps the root out.
    return node && node->parent() && isWholeBlock(*node) ? node : nullptr;
}

} // namespace velumo::kit::richtext
