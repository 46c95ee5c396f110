/*
 * Builds inline output as a doubly linked list of nodes and turns the delimiter runs in it into
 * em, strong and del elements. Text and nodes are linked at the tail, and pushDelimiter() records
 * a run against the index of its text item. processEmphasis() then walks the recorded runs, and
 * for each match insertEmphasis() moves the items between opener and closer into a new element.
 * Items and delimiters refer to each other by vector index, and removed entries keep their place
 * in the vector, so an index stays valid until takeAll() empties the list.
 */
#include "kit/markdown/delimiters_p.h"

#include <algorithm>

namespace velumo::kit::markdown {

namespace {

// Emphasis nested deeper than this is left as literal delimiters, so that the tree stays shallow.
constexpr int kMaxInlineDepth = 64;

// Selects the row of openersBottom in processEmphasis(). Whatever is neither "*" nor "_" shares
// row 2, whose runs match by equal length.
int kindOf(QChar c)
{
    return c == QLatin1Char('*') ? 0 : c == QLatin1Char('_') ? 1 : 2;
}

} // namespace

void InlineList::reserve(int length)
{
    // Every special character may start an item; reserving up front avoids moving the list as it grows.
    m_items.reserve(static_cast<size_t>(length) / 2 + 4);
}

// An index names a place in the vector, not a position in the text: insertEmphasis() stores its
// element at the vector's end but links it into the middle, so the order has to be read through
// prev and next.
int InlineList::link(Item item)
{
    item.prev = m_tail;
    item.next = -1;
    m_items.push_back(std::move(item));
    const int index = static_cast<int>(m_items.size()) - 1;
    if (m_tail >= 0)
        m_items[m_tail].next = index;
    else
        m_head = index;
    m_tail = index;
    return index;
}

void InlineList::appendText(QStringView text)
{
    if (text.isEmpty())
        return;
    // The text node of a delimiter run does not carry this flag: its length has to agree with the
    // run's count when insertEmphasis() cuts it, so following text starts an item of its own.
    if (m_tail >= 0 && m_items[m_tail].plainText) {
        m_items[m_tail].node.characters() += text;
        return;
    }
    Item item;
    item.node = Node::text(text.toString());
    item.plainText = true;
    link(std::move(item));
}

void InlineList::appendText(const QString& text)
{
    appendText(QStringView(text));
}

int InlineList::appendNode(Node node)
{
    Item item;
    item.depth = node.isElement() ? 1 : 0;
    if (node.isElement()) {
        // Nodes from syntaxes may carry subtrees; their depth counts for the nesting limit.
        std::vector<std::pair<const Node*, int>> stack{{&node, 1}};
        // An explicit stack instead of recursion keeps a deep subtree from using up the call
        // stack. Its pointers lead into `node`, so the walk has to finish before the move below.
        while (!stack.empty()) {
            auto [current, depth] = stack.back();
            stack.pop_back();
            item.depth = std::max(item.depth, depth);
            for (const Node& child : current->children())
                if (child.isElement())
                    stack.push_back({&child, depth + 1});
        }
    }
    item.node = std::move(node);
    return link(std::move(item));
}

// The pointer leads into m_items, so it must not be kept across an append, which may move the
// items.
QString* InlineList::trailingText()
{
    if (m_tail >= 0 && m_items[m_tail].plainText)
        return &m_items[m_tail].node.characters();
    return nullptr;
}

void InlineList::pushDelimiter(int item, QChar character, int count, bool canOpen, bool canClose)
{
    // The length is stored twice: count shrinks as characters are used, while the modulo-3 rule in
    // processEmphasis() needs the original length.
    Delimiter delimiter{item, character, count, count, canOpen, canClose, m_lastDelimiter, -1};
    m_delimiters.push_back(delimiter);
    const int index = static_cast<int>(m_delimiters.size()) - 1;
    if (m_lastDelimiter >= 0)
        m_delimiters[m_lastDelimiter].next = index;
    m_lastDelimiter = index;
}

// Unlinks the entry but leaves the run's text item alone, so characters that matched nothing stay
// in the output as literal text.
void InlineList::removeDelimiter(int delimiter)
{
    Delimiter& d = m_delimiters[delimiter];
    if (d.prev >= 0)
        m_delimiters[d.prev].next = d.next;
    if (d.next >= 0)
        m_delimiters[d.next].prev = d.prev;
    else
        m_lastDelimiter = d.prev;
}

void InlineList::removeItem(int index)
{
    Item& item = m_items[index];
    if (item.prev >= 0)
        m_items[item.prev].next = item.next;
    else
        m_head = item.next;
    if (item.next >= 0)
        m_items[item.next].prev = item.prev;
    else
        m_tail = item.prev;
    item.removed = true;
    item.node = Node();
}

size_t InlineList::countRange(int from, int to) const
{
    size_t count = 0;
    for (int i = from; i != to && i >= 0; i = m_items[i].next)
        ++count;
    return count;
}

int InlineList::rangeDepth(int from, int to) const
{
    // Stops at the limit: a rejected match must not walk its whole range, or rejections turn quadratic.
    int depth = 0;
    for (int i = from; i != to && i >= 0 && depth < kMaxInlineDepth; i = m_items[i].next)
        depth = std::max(depth, m_items[i].depth);
    return depth;
}

// Empties the range from `from` up to but not including `to`, where -1 means the end of the list,
// and reports the deepest nesting found. Each removal relinks its neighbours, so the items on
// either side of the range end up adjacent.
NodeList InlineList::takeRange(int from, int to, int& depth)
{
    NodeList nodes;
    nodes.reserve(countRange(from, to));
    depth = 0;
    for (int i = from; i != to && i >= 0;) {
        const int next = m_items[i].next;
        depth = std::max(depth, m_items[i].depth);
        nodes.push_back(std::move(m_items[i].node));
        removeItem(i);
        i = next;
    }
    return nodes;
}

int InlineList::wrapAfter(int index, const QString& tag, const Attributes& attributes)
{
    int depth = 0;
    NodeList children = takeRange(m_items[index].next, -1, depth);
    // The item's earlier node is overwritten by the element. With everything after it moved
    // inside, this item is now the tail.
    Item& item = m_items[index];
    item.node = Node::element(tag, attributes, std::move(children));
    item.depth = depth + 1;
    item.plainText = false;
    return index;
}

void InlineList::replaceAfter(int index, Node node)
{
    int depth = 0;
    // The nodes taken here are discarded, so a caller that wants their text has to call
    // textAfter() first.
    takeRange(m_items[index].next, -1, depth);
    Item& item = m_items[index];
    item.node = std::move(node);
    item.depth = 1;
    item.plainText = false;
}

namespace {

// Plain text of a description: an image inside counts as its alt text.
void appendPlainText(const Node& node, QString& out)
{
    if (node.isText())
        out += node.characters();
    else if (node.tag() == QLatin1String("img"))
        out += node.attribute(QStringLiteral("alt"));
    else
        for (const Node& child : node.children())
            appendPlainText(child, out);
}

} // namespace

QString InlineList::textAfter(int index) const
{
    QString out;
    for (int i = m_items[index].next; i >= 0; i = m_items[i].next)
        appendPlainText(m_items[i].node, out);
    return out;
}

int InlineList::insertEmphasis(int openerIndex, int closerIndex)
{
    const Delimiter opener = m_delimiters[openerIndex];
    const Delimiter closer = m_delimiters[closerIndex];
    // The new element adds one level, so content of depth 63 is still wrapped and content of depth
    // 64 is refused. Nothing has been changed at this point, which lets the caller treat -2 as no
    // match.
    if (rangeDepth(m_items[opener.item].next, closer.item) >= kMaxInlineDepth)
        return -2;
    int used;
    QString tag;
    if (closer.character == QLatin1Char('~')) {
        used = closer.count;
        tag = QStringLiteral("del");
    } else {
        // For "***a***" both runs hold 3, so 2 go to an inner strong; the 1 left on each side then
        // makes an outer em in the next round.
        used = closer.count >= 2 && opener.count >= 2 ? 2 : 1;
        tag = used == 2 ? QStringLiteral("strong") : QStringLiteral("em");
    }
    Delimiter& o = m_delimiters[openerIndex];
    Delimiter& c = m_delimiters[closerIndex];
    o.count -= used;
    c.count -= used;
    // A used-up run is removed below; only a remainder needs its text cut (the text may be shared).
    if (o.count > 0)
        m_items[o.item].node.characters().chop(used);
    if (c.count > 0)
        m_items[c.item].node.characters().chop(used);

    // Delimiters between the two can no longer match anything.
    for (int d = c.prev; d != openerIndex && d >= 0;) {
        const int prev = m_delimiters[d].prev;
        removeDelimiter(d);
        d = prev;
    }

    int depth = 0;
    NodeList children = takeRange(m_items[o.item].next, c.item, depth);
    Item emphasis;
    emphasis.node = Node::element(tag, {}, std::move(children));
    emphasis.depth = depth + 1;
    m_items.push_back(std::move(emphasis));
    const int index = static_cast<int>(m_items.size()) - 1;
    // Taken only after push_back(), which may move the items and would leave an earlier reference
    // dangling.
    Item& openerItem = m_items[o.item];
    m_items[index].prev = o.item;
    m_items[index].next = c.item;
    openerItem.next = index;
    m_items[c.item].prev = index;

    if (o.count == 0) {
        removeItem(o.item);
        removeDelimiter(openerIndex);
    }
    if (c.count == 0) {
        const int next = c.next;
        removeItem(c.item);
        removeDelimiter(closerIndex);
        return next;
    }
    // The closer still has characters, so it is offered again and may match an opener further
    // left.
    return closerIndex;
}

void InlineList::processEmphasis(int stackBottom)
{
    // openersBottom[kind][bucket]: below it no opener can match a closer of that kind and bucket.
    int openersBottom[3][6];
    for (auto& row : openersBottom)
        std::fill(std::begin(row), std::end(row), stackBottom);

    // Walks down to the lowest run above stackBottom, because closers have to be handled from left
    // to right.
    int closer = m_lastDelimiter;
    int first = -1;
    while (closer >= 0 && closer != stackBottom) {
        first = closer;
        closer = m_delimiters[closer].prev;
    }
    closer = first;
    while (closer >= 0) {
        const Delimiter& c = m_delimiters[closer];
        if (!c.canClose) {
            closer = c.next;
            continue;
        }
        const int kind = kindOf(c.character);
        // For "*" and "_" the test below depends on the closer's length modulo 3 and on whether it
        // can open too, so a failed search is only valid for closers that agree in both.
        const int bucket = kind == 2 ? c.count % 3 : c.originalCount % 3 + (c.canOpen ? 3 : 0);
        int opener = c.prev;
        bool found = false;
        while (opener >= 0 && opener != stackBottom && opener != openersBottom[kind][bucket]) {
            const Delimiter& o = m_delimiters[opener];
            if (o.canOpen && o.character == c.character) {
                if (kind == 2) {
                    found = o.count == c.count;
                } else {
                    // In "*a**b*" the middle run can both open and close: 1 + 2 is divisible by 3
                    // and 2 is not, so it does not close the first "*", which stays free for the
                    // last one.
                    const bool oddMatch = (c.canOpen || o.canClose) && c.originalCount % 3 != 0
                        && (o.originalCount + c.originalCount) % 3 == 0;
                    found = !oddMatch;
                }
                if (found)
                    break;
            }
            opener = o.prev;
        }
        const int oldCloser = closer;
        if (found) {
            const int next = insertEmphasis(opener, closer);
            if (next == -2)
                found = false;
            else
                closer = next;
        }
        if (!found) {
            closer = m_delimiters[oldCloser].next;
            // The next closer of this kind and bucket stops its search here instead of walking the
            // same openers again. A run that can also open stays on the stack for later closers.
            openersBottom[kind][bucket] = m_delimiters[oldCloser].prev;
            if (!m_delimiters[oldCloser].canOpen)
                removeDelimiter(oldCloser);
        }
    }
    while (m_lastDelimiter >= 0 && m_lastDelimiter != stackBottom)
        removeDelimiter(m_lastDelimiter);
}

NodeList InlineList::takeAll()
{
    NodeList nodes;
    nodes.reserve(countRange(m_head, -1));
    for (int i = m_head; i >= 0; i = m_items[i].next)
        nodes.push_back(std::move(m_items[i].node));
    m_items.clear();
    m_head = m_tail = -1;
    m_delimiters.clear();
    m_lastDelimiter = -1;
    return nodes;
}

} // namespace velumo::kit::markdown
