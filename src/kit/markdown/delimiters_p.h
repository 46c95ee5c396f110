#pragma once
// The inline output under construction: a linked list of nodes plus the delimiter stack of emphasis and
// strikethrough runs. Wrapping a range of the list into an element (emphasis, links) moves each node once,
// and the openers-bottom bookkeeping keeps emphasis matching linear (CommonMark's "process emphasis").

#include "kit/markdown/node.h"

#include <vector>

namespace velumo::kit::markdown {

class InlineList {
public:
    // Room for the items of a text of `length` characters.
    void reserve(int length);
    // Appends plain text, merged into the last item when that is plain text too.
    void appendText(const QString& text);
    void appendText(QStringView text);
    // Appends a node that is never merged with plain text while parsing (delimiter runs, brackets, nodes
    // of syntaxes). Answers the item's index.
    int appendNode(Node node);

    // The last item when it is plain text, else null (for line-end handling).
    QString* trailingText();

    int tail() const { return m_tail; }

    // Records a delimiter run ("*", "_" or "~") whose text node is `item`.
    void pushDelimiter(int item, QChar character, int count, bool canOpen, bool canClose);
    int lastDelimiter() const { return m_lastDelimiter; }

    // Matches the delimiters above `stackBottom` (a delimiter index, or -1 for all) into em, strong and
    // del elements, then drops them from the stack.
    void processEmphasis(int stackBottom);

    // Moves the items after `item` into a new element that replaces `item` itself. Answers the element's
    // item index.
    int wrapAfter(int item, const QString& tag, const Attributes& attributes);
    // Replaces `item` and everything after it with `node`.
    void replaceAfter(int item, Node node);
    // Removes one item.
    void removeItem(int item);
    // The nodes after `item`, without removing them.
    QString textAfter(int item) const;

    // The remaining nodes in order; the list is left empty.
    NodeList takeAll();

private:
    struct Item {
        Node node;
        int prev = -1;
        int next = -1;
        int depth = 0;
        bool plainText = false;
        bool removed = false;
    };
    struct Delimiter {
        int item;
        QChar character;
        int count;
        int originalCount;
        bool canOpen;
        bool canClose;
        int prev;
        int next;
    };

    int link(Item item);
    void removeDelimiter(int delimiter);
    // Answers the next closer to look at, or -2 when the match would nest too deep.
    int insertEmphasis(int opener, int closer);
    int rangeDepth(int from, int to) const;
    size_t countRange(int from, int to) const;
    NodeList takeRange(int from, int to, int& depth);

    std::vector<Item> m_items;
    int m_head = -1;
    int m_tail = -1;
    std::vector<Delimiter> m_delimiters;
    int m_lastDelimiter = -1;
};

} // namespace velumo::kit::markdown
