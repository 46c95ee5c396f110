#pragma once
// One-word edits of a page in the rich-text document: a word typed into one node's text, as the editor
// types it (with the attributes of the character before), and the page saved. What the save changed is
// told by lines: whether only the line holding the typed word differs from the page before, and whether
// the page is the one before with just the word inserted.
//
// Used by the fidelity document tests and by bench/one_word_edits. Header-only.

#include "kit/richtext/model/document.h"
#include "kit/richtext/model/transaction.h"
#include "markdown/wysiwyg/fidelity_document.h"

#include <QStringList>

namespace velumo::test {

// Where a word is typed: a node's path and an offset in its text.
struct TextPlace {
    kit::richtext::Path path;
    int offset = 0;
};

// The places of a one-word edit in every node with text (nested items and table cells included): the end
// of the text's first line, and after its first word when the line holds more than one.
inline QList<TextPlace> editPlaces(const kit::richtext::Document& document)
{
    QList<TextPlace> places;
    std::function<void(const kit::richtext::Node&)> visit = [&](const kit::richtext::Node& node) {
        if (node.hasDelta()) {
            const QString text = node.delta().plainText();
            const int lineEnd = int(text.contains(QLatin1Char('\n')) ? text.indexOf(QLatin1Char('\n')) : text.size());
            if (lineEnd > 0) {
                places.append({node.path(), lineEnd});
                const int space = int(text.indexOf(QLatin1Char(' ')));
                if (space > 0 && space < lineEnd - 1)
                    places.append({node.path(), space});
            }
        }
        for (const auto& child : node.children())
            visit(*child);
    };
    for (const auto& block : document.blocks())
        visit(*block);
    return places;
}

// The page saved after `word` is typed at `place` of the document loaded from `page`.
inline QString saveAfterTyping(const QString& page, const TextPlace& place, const QString& word)
{
    using namespace kit::richtext;
    FidelityDocument fidelity(BlockEditorAdapter(), page);
    Document document(fidelity.takeNodes());
    {
        Transaction transaction(document);
        const Node* node = document.nodeAt(place.path);
        transaction.insertText(place.path, place.offset, word, node->delta().typingAttributesAt(place.offset));
        for (const Operation& op : transaction.operations())
            document.apply(op);
    }
    QList<const Node*> nodes;
    for (const auto& node : document.blocks())
        nodes.append(node.get());
    return fidelity.save(nodes);
}

enum class EditDiff {
    // The page before with the word inserted, nothing else changed.
    wordOnly,
    // Only the line that holds the word differs.
    editedLine,
    // Other lines differ too.
    more,
};

inline EditDiff editDiff(const QString& before, const QString& after, const QString& word)
{
    for (int at = int(after.indexOf(word)); at >= 0; at = int(after.indexOf(word, at + 1))) {
        if (QStringView(after).left(at) == QStringView(before).left(at) && QStringView(after).mid(at + word.size()) == QStringView(before).mid(at))
            return EditDiff::wordOnly;
    }
    const QStringList a = before.split(QLatin1Char('\n'));
    const QStringList b = after.split(QLatin1Char('\n'));
    int head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    int tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const bool oneLine = a.size() - head - tail == 1 && b.size() - head - tail == 1 && b[head].contains(word);
    return oneLine ? EditDiff::editedLine : EditDiff::more;
}

} // namespace velumo::test
