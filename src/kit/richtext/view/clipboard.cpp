#include "kit/richtext/view/clipboard.h"

#include "kit/richtext/view/editing.h"
#include "kit/richtext/view/text_navigation.h"

namespace velumo::kit::richtext {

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

} // namespace editing
} // namespace velumo::kit::richtext
