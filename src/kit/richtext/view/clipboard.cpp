#include "kit/richtext/view/clipboard.h"

#include "kit/richtext/view/components/list_components.h"
#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/text_navigation.h"

#include <QMimeData>

namespace velumo::kit::richtext {

const QString kNodesMimeType = QStringLiteral("application/x-velumo-richtext-nodes");

namespace {

const QString kParagraph = QStringLiteral("paragraph");
const QString kDelta = QStringLiteral("delta");
const QString kChecked = QStringLiteral("checked");
const QString kTable = QStringLiteral("table");
const QString kRowPosition = QStringLiteral("rowPosition");
const QString kRowsLen = QStringLiteral("rowsLen");

Json nodeJson(const Node& node)
{
    Json children = Json::array();
    for (const NodePtr& child : node.children())
        children.push_back(nodeJson(*child));
    return Json{{"type", toStd(node.type())}, {"attributes", node.attributes().toJson()}, {"children", children}};
}

NodePtr nodeFromJson(const Json& json, int depth)
{
    if (!json.is_object() || depth > 64)
        return nullptr;
    const auto type = jsonString(json.value("type", Json()));
    if (!type || type->isEmpty())
        return nullptr;
    NodeList children;
    const Json list = json.value("children", Json::array());
    if (list.is_array()) {
        for (const Json& child : list) {
            if (NodePtr node = nodeFromJson(child, depth + 1))
                children.push_back(std::move(node));
        }
    }
    return Node::create(*type, Attributes::fromJson(json.value("attributes", Json::object())), std::move(children));
}

NodePtr textNode(const QString& type, Attributes attributes, const Delta& delta, NodeList children = {})
{
    attributes.set(kDelta, delta.toValue());
    return Node::create(type, attributes, std::move(children));
}

// A copy of a node with new ids, its text cut to [from, to) when it has text.
NodePtr copyOf(const Node& node, int from, int to, NodeList children)
{
    if (!node.hasDelta())
        return Node::create(node.type(), node.attributes(), std::move(children));
    return textNode(node.type(), node.attributes(), node.delta().slice(from, to), std::move(children));
}

NodePtr copyOf(const Node& node)
{
    NodeList children;
    for (const NodePtr& child : node.children())
        children.push_back(copyOf(*child));
    return copyOf(node, 0, textLength(node), std::move(children));
}

// Whether two table cells (either may be nullptr) stand in one row of one table.
bool inOneRow(const Node* a, const Node* b)
{
    return a && b && a != b && a->parent() == b->parent() && tableCellPosition(*a).y() == tableCellPosition(*b).y();
}

// A table cut to the rows that hold a cell inside the selection, renumbered from 0: the content of those
// cells copied by copyInside, the other cells of these rows empty, so that the copy is a whole grid.
NodePtr tableRowsInside(const Node& table, const QSet<const Node*>& inside,
                        const std::function<NodePtr(const Node&)>& copyInside)
{
    QSet<int> rows;
    for (const NodePtr& cell : table.children()) {
        if (inside.contains(cell.get()))
            rows.insert(tableCellPosition(*cell).y());
    }
    QList<int> sorted(rows.cbegin(), rows.cend());
    std::sort(sorted.begin(), sorted.end());
    NodeList cells;
    for (const NodePtr& cell : table.children()) {
        const int row = int(sorted.indexOf(tableCellPosition(*cell).y()));
        if (row < 0)
            continue;
        NodeList content;
        for (const NodePtr& child : cell->children()) {
            if (inside.contains(child.get()))
                content.push_back(copyInside(*child));
        }
        if (content.empty())
            content.push_back(textNode(kParagraph, {}, Delta()));
        Attributes attributes = cell->attributes();
        attributes.set(kRowPosition, qint64(row));
        cells.push_back(Node::create(cell->type(), attributes, std::move(content)));
    }
    Attributes attributes = table.attributes();
    attributes.set(kRowsLen, qint64(sorted.size()));
    return Node::create(table.type(), attributes, std::move(cells));
}

// The texts of the nodes' text nodes in reading order, joined with LF.
QString plainTextOf(const NodeList& nodes)
{
    QStringList parts;
    std::function<void(const Node&)> visit = [&](const Node& node) {
        if (node.hasDelta())
            parts.append(node.delta().plainText());
        for (const NodePtr& child : node.children())
            visit(*child);
    };
    for (const NodePtr& node : nodes)
        visit(*node);
    return parts.join(QLatin1Char('\n'));
}

// The last text node of a block in reading order, going down only through blocks with text (list items
// and their nested items); nullptr for a block without text (a divider, an image, a table).
const Node* lastTextOf(const Node* node)
{
    if (!node || !node->hasDelta())
        return nullptr;
    while (node->childCount() > 0 && node->child(node->childCount() - 1)->hasDelta())
        node = node->child(node->childCount() - 1);
    return node;
}

// The last node with text anywhere below a node, in reading order, or nullptr.
const Node* lastTextWithin(const Node& node)
{
    for (int i = node.childCount() - 1; i >= 0; --i) {
        if (const Node* inner = lastTextWithin(*node.child(i)))
            return inner;
    }
    return node.hasDelta() ? &node : nullptr;
}

// Ends a paste of count blocks placed as siblings from `first` on: the text `tail` (what followed the
// caret) joins the last text of the last block, else it becomes a block of its own after it (an item of
// the same list when it comes from one, else a paragraph); the caret goes where the pasted content ends.
void finishPaste(EditorState& state, Transaction& transaction, const Path& first, int count, const Delta& tail,
                 const Node* tailFrom)
{
    const Path lastPath = pathWithOffset(first, count - 1);
    const Node& last = *transaction.nodeAt(lastPath);
    if (const Node* text = lastTextOf(&last)) {
        const Path path = text->path();
        Delta joined = text->delta();
        const int end = joined.length();
        if (!tail.isEmpty()) {
            joined.append(tail);
            transaction.setDelta(path, joined);
        }
        transaction.setAfterSelection(Selection::collapsed({path, end}));
    } else if (!tail.isEmpty()) {
        Attributes attributes;
        QString type = kParagraph;
        if (tailFrom && isListType(tailFrom->type())) {
            type = tailFrom->type();
            attributes = tailFrom->attributes();
            attributes.remove(kDelta);
            if (attributes.contains(kChecked))
                attributes.set(kChecked, false);
        }
        const Path after = pathWithOffset(lastPath, 1);
        transaction.insertNode(after, textNode(type, attributes, tail));
        transaction.setAfterSelection(Selection::collapsed({after, 0}));
    } else if (const Node* inner = isWholeBlock(last) ? nullptr : lastTextWithin(last)) {
        // A table: the caret goes to the end of its last cell.
        transaction.setAfterSelection(Selection::collapsed({inner->path(), textLength(*inner)}));
    } else {
        transaction.setAfterSelection(blockSelection(lastPath));
    }
    state.apply(transaction);
}

// Pastes nodes at a caret inside a text block that takes blocks (not a line-holding block, not a cell).
void pasteAtCaret(EditorState& state, Transaction& transaction, const Position& at, NodeList nodes)
{
    const Node& node = *transaction.nodeAt(at.path);
    const Delta delta = node.delta();
    const Delta head = delta.slice(0, at.offset);
    const Delta tail = delta.slice(at.offset, delta.length());
    const bool paragraph = node.type() == kParagraph;
    // An empty top-level list item gives way to blocks as an empty paragraph does; a run of text joins it.
    const bool oneRun = nodes.size() == 1 && nodes.front()->type() == kParagraph && nodes.front()->childCount() == 0;
    const bool givesWay = paragraph || (isListType(node.type()) && at.path.size() == 1 && !oneRun);

    if (givesWay && delta.isEmpty() && node.childCount() == 0) {
        const int count = int(nodes.size());
        transaction.deleteNode(at.path);
        transaction.insertNodes(at.path, std::move(nodes));
        finishPaste(state, transaction, at.path, count, Delta(), nullptr);
        return;
    }
    NodePtr first = std::move(nodes.front());
    nodes.erase(nodes.begin());
    if (nodes.empty() && first->hasDelta() && first->childCount() == 0) {
        Delta joined = head;
        joined.append(first->delta());
        const int end = joined.length();
        joined.append(tail);
        transaction.setDelta(at.path, joined);
        transaction.setAfterSelection(Selection::collapsed({at.path, end}));
        state.apply(transaction);
        return;
    }

    // The pasted blocks go after the block, or first among its children when it has some, as the text after
    // a split does.
    const bool hadChildren = node.childCount() > 0;
    const Path place = hadChildren ? at.path + Path{0} : pathWithOffset(at.path, 1);
    // The text after the caret, should it need a block of its own, takes this block's type.
    const NodePtr tailFrom = Node::create(node.type(), node.attributes());
    NodeList rest;
    if (first->hasDelta()) {
        Delta joined = head;
        joined.append(first->delta());
        transaction.setDelta(at.path, joined);
        NodeList children;
        for (const NodePtr& child : first->children())
            children.push_back(copyOf(*child));
        if (head.isEmpty() && paragraph && !hadChildren) {
            // The caret at the start of a paragraph: the paragraph becomes the first pasted block.
            Attributes attributes = first->attributes();
            attributes.remove(kDelta);
            transaction.updateType(at.path, first->type());
            transaction.updateAttributes(at.path, attributes);
            if (!children.empty())
                transaction.insertNodes(at.path + Path{0}, std::move(children));
        } else {
            rest = std::move(children);
        }
    } else {
        transaction.setDelta(at.path, head);
        rest.push_back(std::move(first));
    }
    for (NodePtr& later : nodes)
        rest.push_back(std::move(later));

    if (rest.empty()) {
        // Everything joined the block itself (a first block whose children it took).
        finishPaste(state, transaction, at.path, 1, tail, tailFrom.get());
        return;
    }
    const int count = int(rest.size());
    transaction.insertNodes(place, std::move(rest));
    finishPaste(state, transaction, place, count, tail, tailFrom.get());
}

} // namespace

QString selectedPlainText(const Document& document, const Selection& selection)
{
    QString text;
    const Node* previousCell = nullptr;
    bool first = true;
    for (const TextRange& range : textRangesIn(document, selection)) {
        const Node* cell = tableCellOf(range.node);
        if (!first)
            text += inOneRow(previousCell, cell) ? QLatin1Char('\t') : QLatin1Char('\n');
        text += range.node->delta().plainText().mid(range.start, range.end - range.start);
        previousCell = cell;
        first = false;
    }
    return text;
}

NodeList selectedNodes(const Document& document, const Selection& selection)
{
    NodeList nodes;
    const Selection normal = selection.normalized();
    if (normal.isCollapsed())
        return nodes;
    if (const Node* block = selectedBlock(document, normal)) {
        nodes.push_back(copyOf(*block));
        return nodes;
    }
    const Node* first = document.nodeAt(normal.start.path);
    const Node* last = document.nodeAt(normal.end.path);
    if (!first || !last)
        return nodes;
    const int start = std::clamp(normal.start.offset, 0, textLength(*first));
    const int end = std::clamp(normal.end.offset, 0, textLength(*last));
    if (first == last) {
        const bool whole = start == 0 && end == textLength(*first);
        if (whole)
            nodes.push_back(copyOf(*first, start, end, {}));
        else
            nodes.push_back(textNode(kParagraph, {}, first->delta().slice(start, end)));
        return nodes;
    }

    // The first node and every node after it in reading order up to the last, each copied with those of its
    // children that are inside too. A selection that starts in a table cell and leaves it starts with the
    // table: tables are copied as tables, of the rows the selection touches.
    const Node* top = first;
    QSet<const Node*> inside{first};
    if (const Node* cell = tableCellOf(first); cell && cell != tableCellOf(last)) {
        for (const Node* node = first->parent(); node != cell->parent()->parent(); node = node->parent())
            inside.insert(node);
        top = cell->parent();
    }
    for (const Node* node = nextInPreorder(*first); node; node = nextInPreorder(*node)) {
        inside.insert(node);
        if (node == last)
            break;
    }
    std::function<NodePtr(const Node&)> copyInside = [&](const Node& node) {
        NodeList children;
        for (const NodePtr& child : node.children()) {
            if (inside.contains(child.get()))
                children.push_back(copyInside(*child));
        }
        const int from = &node == first ? start : 0;
        const int to = &node == last ? end : textLength(node);
        return copyOf(node, from, to, std::move(children));
    };
    for (const Node* node = top; node; node = nextInPreorder(*node)) {
        if (!inside.contains(node->parent()))
            nodes.push_back(node->type() == kTable ? tableRowsInside(*node, inside, copyInside) : copyInside(*node));
        if (node == last)
            break;
    }
    return nodes;
}

QMimeData* nodesMimeData(const NodeList& nodes, const QImage& picture)
{
    Json list = Json::array();
    for (const NodePtr& node : nodes)
        list.push_back(nodeJson(*node));
    auto* data = new QMimeData;
    data->setData(kNodesMimeType, encodeJsonCompact(list));
    if (!picture.isNull())
        data->setImageData(picture);
    return data;
}

NodeList nodesFromMimeData(const QMimeData& data)
{
    NodeList nodes;
    if (!data.hasFormat(kNodesMimeType))
        return nodes;
    try {
        const Json list = parseJson(data.data(kNodesMimeType));
        if (!list.is_array())
            return nodes;
        for (const Json& json : list) {
            if (NodePtr node = nodeFromJson(json, 0))
                nodes.push_back(std::move(node));
        }
    } catch (const JsonSyntaxError&) {
        nodes.clear();
    }
    return nodes;
}

bool pastesAsPlainText(const EditorState& state, const QSet<QString>& lineBlockTypes)
{
    if (!state.selection())
        return false;
    const Selection normal = state.selection()->normalized();
    const Node* node = state.document().nodeAt(normal.start.path);
    return node && (lineBlockTypes.contains(node->type()) || tableCellOf(node));
}

namespace editing {

bool pastePlainText(EditorState& state, const QString& pasted, const QSet<QString>& lineBlockTypes)
{
    if (!state.isEditable() || !state.selection() || pasted.isEmpty())
        return false;
    QString text = pasted;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    Transaction transaction = state.transaction();
    const Position at = deleteRange(transaction, *state.selection());
    const Node* node = transaction.nodeAt(at.path);
    if (!node || !node->hasDelta())
        return false;
    const Attributes attributes = typingAttributes(state, *node, at.offset);
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() == 1 || lineBlockTypes.contains(node->type()) || tableCellOf(node)) {
        transaction.insertText(at.path, at.offset, text, attributes);
        transaction.setAfterSelection(Selection::collapsed({at.path, at.offset + int(text.size())}));
        state.apply(transaction);
        return true;
    }
    // Lines pasted into a list item become items of its list, else paragraphs.
    const bool item = isListType(node->type());
    Attributes blockAttributes = item ? node->attributes() : Attributes();
    blockAttributes.remove(kDelta);
    if (blockAttributes.contains(kChecked))
        blockAttributes.set(kChecked, false);
    NodeList blocks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A blank line between two lines only separates them, as between paragraphs of a page.
        if (lines[i].isEmpty() && i > 0 && i + 1 < lines.size())
            continue;
        blocks.push_back(textNode(item ? node->type() : kParagraph, blockAttributes, Delta(lines[i], attributes)));
    }
    pasteAtCaret(state, transaction, at, std::move(blocks));
    return true;
}

bool pasteNodes(EditorState& state, NodeList nodes, const QSet<QString>& lineBlockTypes)
{
    if (nodes.empty() || !state.isEditable() || !state.selection())
        return false;
    if (pastesAsPlainText(state, lineBlockTypes))
        return pastePlainText(state, plainTextOf(nodes), lineBlockTypes);
    Transaction transaction = state.transaction();
    if (const Node* selected = selectedBlock(state.document(), state.selection())) {
        const Path path = selected->path();
        const int count = int(nodes.size());
        transaction.deleteNode(path);
        transaction.insertNodes(path, std::move(nodes));
        finishPaste(state, transaction, path, count, Delta(), nullptr);
        return true;
    }
    const Position at = deleteRange(transaction, *state.selection());
    const Node* node = transaction.nodeAt(at.path);
    if (!node || !node->hasDelta())
        return false;
    pasteAtCaret(state, transaction, at, std::move(nodes));
    return true;
}

} // namespace editing
} // namespace velumo::kit::richtext
