#include "kit/richtext/view/clipboard.h"

#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/text_navigation.h"

#include <QImage>
#include <QMimeData>

namespace velumo::kit::richtext {

const QString kBlockMimeType = QStringLiteral("application/x-velumo-richtext-block");

namespace {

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

} // namespace

QMimeData* blockMimeData(const Node& block, const QImage& picture)
{
    auto* data = new QMimeData;
    data->setData(kBlockMimeType, encodeJsonCompact(nodeJson(block)));
    if (!picture.isNull())
        data->setImageData(picture);
    return data;
}

NodePtr blockFromMimeData(const QMimeData& data)
{
    if (!data.hasFormat(kBlockMimeType))
        return nullptr;
    try {
        return nodeFromJson(parseJson(data.data(kBlockMimeType)), 0);
    } catch (const JsonSyntaxError&) {
        return nullptr;
    }
}

QString selectedPlainText(const Document& document, const Selection& selection)
{
    QStringList parts;
    for (const TextRange& range : textRangesIn(document, selection))
        parts.append(range.node->delta().plainText().mid(range.start, range.end - range.start));
    return parts.join(QLatin1Char('\n'));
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

    const Delta delta = node->delta();
    Delta head = delta.slice(0, at.offset);
    head.append(lines.first(), attributes);
    transaction.setDelta(at.path, head);
    NodeList paragraphs;
    for (int i = 1; i < lines.size(); ++i) {
        Delta line(lines[i], attributes);
        if (i + 1 == lines.size())
            line.append(delta.slice(at.offset, delta.length()));
        Attributes block{{QStringLiteral("delta"), line.toValue()}};
        paragraphs.push_back(Node::create(QStringLiteral("paragraph"), block));
    }
    const Path first = pathWithOffset(at.path, 1);
    transaction.insertNodes(first, std::move(paragraphs));
    transaction.setAfterSelection(
        Selection::collapsed({pathWithOffset(at.path, int(lines.size()) - 1), int(lines.last().size())}));
    state.apply(transaction);
    return true;
}

bool pasteBlock(EditorState& state, NodePtr block)
{
    if (!block || !state.isEditable() || !state.selection())
        return false;
    Transaction transaction = state.transaction();
    Path target;
    if (const Node* selected = selectedBlock(state.document(), state.selection())) {
        target = selected->path();
        transaction.deleteNode(target);
    } else {
        const Position at = deleteRange(transaction, *state.selection());
        target = {at.path.isEmpty() ? 0 : at.path.first() + 1};
    }
    const bool whole = isWholeBlock(*block);
    transaction.insertNode(target, std::move(block));
    if (whole)
        transaction.setAfterSelection(blockSelection(target));
    else if (const Node* inserted = transaction.nodeAt(target); inserted && inserted->hasDelta())
        transaction.setAfterSelection(Selection::collapsed({target, textLength(*inserted)}));
    state.apply(transaction);
    return true;
}

} // namespace editing
} // namespace velumo::kit::richtext
