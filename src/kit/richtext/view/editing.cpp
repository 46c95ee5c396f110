/*
 * Carries out typing, deletion, splitting, indenting, list nesting, marks and block changes on the
 * rich-text tree as recorded transactions. A command typically checks that the selection can be
 * edited, takes a transaction from the state, records its steps, sets the caret or selection to
 * have afterwards, and applies. Typing, Enter and deleting a selection share deleteRange, which
 * records the removal and answers where the caret belongs, so that the caller goes on from there
 * and applies once. Steps of a transaction use paths as the earlier steps left them, which is why
 * the order of insertions and deletions matters. stayInsideRun reads the applied document, so it
 * has to follow the apply.
 */
#include "kit/richtext/view/editing.h"

#include "kit/richtext/view/components/list_components.h"
#include "kit/richtext/view/text_navigation.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace velumo::kit::richtext {

namespace {

const QString kParagraph = QStringLiteral("paragraph");
// A block's text is stored among its attributes under this key, so code that copies or clears
// attributes has to treat it apart.
const QString kDelta = QStringLiteral("delta");
const QString kChecked = QStringLiteral("checked");
const QString kLevel = QStringLiteral("level");
const QString kNumbered = QStringLiteral("numbered_list");
const QString kNumber = QStringLiteral("number");

// The gate of the commands that work on the selection: once it passes, they dereference the
// selection and the nodes at its two ends without further checks. The selection is tested before
// its paths are read, as it may be absent.
bool usable(const EditorState& state)
{
    return state.isEditable() && state.selection() && state.document().nodeAt(state.selection()->start.path)
        && state.document().nodeAt(state.selection()->end.path);
}

// The node's attributes without its text.
Attributes attributesWithoutText(const Node& node)
{
    Attributes attributes = node.attributes();
    attributes.remove(kDelta);
    return attributes;
}

NodePtr textNode(const QString& type, Attributes attributes, const Delta& delta, NodeList children = {})
{
    // The attributes come by value, so the caller's set stays as it was; a text already among them
    // is replaced by delta.
    attributes.set(kDelta, delta.toValue());
    return Node::create(type, attributes, std::move(children));
}

// Copies whole nodes so that they can be inserted at a new place while the originals are deleted
// from the old one.
NodeList cloneAll(const std::vector<const Node*>& nodes)
{
    NodeList clones;
    for (const Node* node : nodes)
        clones.push_back(node->clone());
    return clones;
}

// The pointers are borrowed from node and own nothing. A from at or past the child count gives an
// empty list, which outdent relies on when the item is the last child.
std::vector<const Node*> childrenOf(const Node& node, int from = 0)
{
    std::vector<const Node*> children;
    for (int i = from; i < node.childCount(); ++i)
        children.push_back(node.child(i));
    return children;
}

// Answers the offset one unit away from offset, clamped to the ends of the text when the finder
// has no further boundary. Characters are grapheme clusters, so an accented letter or emoji made
// of several code units goes as one.
int boundary(const QString& text, int offset, bool forward, editing::Unit unit)
{
    QTextBoundaryFinder finder(unit == editing::Unit::word ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme,
                               text);
    finder.setPosition(offset);
    if (unit == editing::Unit::character) {
        const int next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        return next < 0 ? (forward ? int(text.size()) : 0) : next;
    }
    // Words: skip the blanks next to the caret, then the word.
    int position = offset;
    // A word boundary also lies between a blank and a word, so one step may cover blanks alone. In
    // "one two" going forward from 3, the first step reaches 4 over " ", which is blank, and the
    // next reaches 7 over "two", which is the answer.
    while (true) {
        const int next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        if (next < 0)
            return forward ? int(text.size()) : 0;
        const QString between = forward ? text.mid(position, next - position) : text.mid(next, position - next);
        position = next;
        if (!between.trimmed().isEmpty())
            return position;
    }
}

// The parent must be a list item that itself has a parent, so moving out one level has a place to
// go: right after that parent, among its siblings.
bool isNestedListItem(const Node& node)
{
    const Node* parent = node.parent();
    return isListType(node.type()) && parent && parent->parent() && isListType(parent->type());
}

// A numbered item moved to where it begins a list (after `previous`, or first) counts from 1 there.
void numberFromOne(Transaction& transaction, const Path& path, const Node& item, const Node* previous)
{
    // An item that continues the list of previous keeps its number attribute as it is; other types
    // of item are left alone.
    if (item.type() == kNumbered && !(previous && isSameList(*previous, item)))
        transaction.updateAttributes(path, {{kNumber, 1}});
}

// Moves the list item at path out one level: it follows its parent, taking its later siblings as its own
// children (a numbered one that begins a list there counts from 1). Answers its new path.
Path outdent(Transaction& transaction, const Path& path)
{
    // Example: the item at [2,1] has one child, and a sibling follows it at [2,2]. The sibling is
    // deleted, then the item, and the copy goes in at [3] with its own child at [3,0] and the
    // former sibling at [3,1]. The caller must have checked that the node is a nested list item,
    // as the parent is dereferenced unchecked.
    const Node& node = *transaction.nodeAt(path);
    const Node& parent = *node.parent();
    NodeList children = cloneAll(childrenOf(node));
    const int ownChildren = int(children.size());
    const Node* firstLater = parent.child(path.last() + 1);
    // The last own child is what the first later sibling will follow after the move, so it decides
    // whether that sibling continues a list or begins one.
    const Node* lastOwn = node.childCount() > 0 ? node.child(node.childCount() - 1) : nullptr;
    for (NodePtr& later : cloneAll(childrenOf(parent, path.last() + 1)))
        children.push_back(std::move(later));
    NodePtr moved = Node::create(node.type(), node.attributes(), std::move(children));
    const int laterCount = parent.childCount() - path.last() - 1;
    const bool laterStartsList = firstLater && firstLater->type() == kNumbered && !(lastOwn && isSameList(*lastOwn, *firstLater));
    // The later siblings go before the item itself: deleting the item first would move them up and
    // make their path wrong.
    if (laterCount > 0)
        transaction.deleteNodes(pathWithOffset(path, 1), laterCount);
    transaction.deleteNode(path);
    const Path target = pathWithOffset(parentPath(path), 1);
    transaction.insertNode(target, std::move(moved));
    // The items that followed it now follow its own nested items, or begin them.
    if (laterStartsList)
        numberFromOne(transaction, Path(target) << ownChildren, *firstLater, nullptr);
    return target;
}

// Appends node's text to into's, puts node's children in node's place, and removes node.
void mergeInto(Transaction& transaction, const Path& intoPath, const Path& path)
{
    // Both texts and the children are copied before the first change. The node at intoPath has to
    // come before path in reading order, so that deleting at path does not shift it; the children
    // then take the freed place, at the level node had.
    const Node& node = *transaction.nodeAt(path);
    Delta merged = transaction.nodeAt(intoPath)->delta();
    merged.append(node.delta());
    NodeList children = cloneAll(childrenOf(node));
    transaction.setDelta(intoPath, merged);
    transaction.deleteNode(path);
    transaction.insertNodes(path, std::move(children));
}

void turnIntoParagraph(Transaction& transaction, const Path& path)
{
    // Null values take the attributes away. The text, the children and other attributes stay with
    // the block.
    transaction.updateType(path, kParagraph);
    transaction.updateAttributes(path, {{kChecked, Value()}, {kLevel, Value()}});
}

void applyWithCaret(EditorState& state, Transaction& transaction, const Position& caret)
{
    transaction.setAfterSelection(Selection::collapsed(caret));
    state.apply(transaction);
}

// Text typed or deleted at the end of a run-bound run (a link, inline code) leaves the caret inside that
// run: what is typed next continues it, where text typed at the end of such a run is otherwise plain.
// `changed` is the text typed or deleted; it counts for an attribute only when all of it carries the run's.
void stayInsideRun(EditorState& state, const Delta& changed, const Position& caret)
{
    // Reads the state's document, so the change must be applied before this is called. Example: in
    // a link "site", deleting the "e" leaves the caret after "t", which carries the link. The
    // deleted text carried it too, but typing at the end of the link would be plain, so the link
    // is set as toggled style and the next letter joins it.
    const Node* node = state.document().nodeAt(caret.path);
    if (changed.isEmpty() || caret.offset == 0 || !node || !node->hasDelta())
        return;
    // Offset 0 was ruled out above, so there is a character before the caret to take the run from.
    const Attributes before = node->delta().attributesAt(caret.offset - 1);
    const Attributes typing = editing::typingAttributes(state, *node, caret.offset);
    for (const QString& key : Delta::kRunBoundKeys) {
        const Value& value = before.value(key);
        const bool carried = std::all_of(changed.inserts().cbegin(), changed.inserts().cend(),
                                         [&](const TextInsert& insert) { return insert.attributes.value(key) == value; });
        if (!value.isNull() && carried && typing.value(key) != value)
            state.setToggledStyle(key, value);
    }
}

// Backspace (backward) and Delete (forward): a selection goes; else one unit of text next to the caret;
// at the edge of the block, a nested list item moves out and another block type turns into a paragraph
// (backward only), a divider or image next to the block is selected, or the two blocks merge. Nothing
// crosses a table cell's wall, and no text joins a block of lines (code, raw source) after which it stands:
// the caret goes there instead, and only an empty block is removed.
bool deleteAtCaret(EditorState& state, editing::Unit unit, bool forward, const QSet<QString>& lineBlockTypes)
{
    if (!usable(state))
        return false;
    // With a selection the unit and the direction play no part; the whole range goes.
    if (!state.selection()->isCollapsed())
        return editing::deleteSelection(state);
    const Position caret = state.selection()->start;
    const Node& node = *state.document().nodeAt(caret.path);
    Transaction transaction = state.transaction();
    // There is text on the side the key works on, so the deletion stays within this block. The
    // cases below are for a caret at the block's edge.
    if (forward ? caret.offset < textLength(node) : caret.offset > 0) {
        const int other = boundary(node.delta().plainText(), caret.offset, forward, unit);
        const int from = std::min(caret.offset, other);
        const int length = std::abs(other - caret.offset);
        // Cut out before the deletion, since stayInsideRun needs the attributes of the text that
        // went.
        const Delta deleted = node.delta().slice(from, from + length);
        transaction.deleteText(caret.path, from, length);
        applyWithCaret(state, transaction, {caret.path, from});
        stayInsideRun(state, deleted, {caret.path, from});
        return true;
    }
    // Tested before the change of type, so a nested item climbs one level per Backspace and
    // becomes a paragraph when it is no longer nested; a further Backspace then merges it with the
    // block before.
    if (!forward && isNestedListItem(node)) {
        applyWithCaret(state, transaction, {outdent(transaction, caret.path), 0});
        return true;
    }
    if (!forward && node.type() != kParagraph) {
        turnIntoParagraph(transaction, caret.path);
        applyWithCaret(state, transaction, caret);
        return true;
    }
    // The neighbour is taken in reading order, so it may be a parent or a child and not just a
    // sibling. Both sides being outside any table cell counts as the same cell.
    const Node* neighbour = forward ? nextInPreorder(node) : previousInPreorder(node);
    if (!neighbour || tableCellOf(neighbour) != tableCellOf(&node))
        return false;
    if (!neighbour->hasDelta()) {
        // A block without text that holds other blocks is neither selected nor merged; the key
        // does nothing here.
        if (neighbour->childCount() > 0)
            return false;
        // The writer sees what the next key would remove before it goes.
        state.setSelection(blockSelection(neighbour->path()));
        return true;
    }
    // Both directions come down to the same join: the later block is folded into the earlier one,
    // whose path and identity stay.
    const Node& earlier = forward ? node : *neighbour;
    const Node& later = forward ? *neighbour : node;
    const Path intoPath = earlier.path();
    const int join = textLength(earlier);
    // The rule works one way and for unlike blocks: two blocks of lines still merge, and so does a
    // block of lines that follows ordinary text when Delete is pressed before it.
    if (lineBlockTypes.contains(earlier.type()) && !lineBlockTypes.contains(later.type())) {
        // Text joined to code or source would lose its marks and links, and change what the source says.
        if (later.hasDelta() && textLength(later) == 0 && later.childCount() == 0) {
            transaction.deleteNode(later.path());
            applyWithCaret(state, transaction, {intoPath, join});
        } else {
            // The caret crosses the border without a change to the document: forward to the start
            // of the later block, backward to the end of the earlier one.
            state.setSelection(Selection::collapsed(forward ? Position{later.path(), 0} : Position{intoPath, join}));
        }
        return true;
    }
    // The later block's text joins the earlier one's; the caret stays at the join.
    mergeInto(transaction, intoPath, later.path());
    applyWithCaret(state, transaction, {intoPath, join});
    return true;
}

} // namespace

// Walks in reading order from the first node to the last, passing over nodes without text. Blocks
// with nothing selected in them still give a range, with start equal to end, so callers that
// change text have to test for that. A path that leads nowhere gives an empty list.
std::vector<TextRange> textRangesIn(const Document& document, const Selection& selection)
{
    std::vector<TextRange> ranges;
    const Selection normal = selection.normalized();
    const Node* first = document.nodeAt(normal.start.path);
    const Node* last = document.nodeAt(normal.end.path);
    if (!first || !last)
        return ranges;
    for (const Node* node = first; node; node = nextInPreorder(*node)) {
        if (node->hasDelta()) {
            const int length = textLength(*node);
            // The first and last nodes are cut at the selection's offsets, clamped to their text;
            // nodes between them count in full.
            const int start = node == first ? std::clamp(normal.start.offset, 0, length) : 0;
            const int end = node == last ? std::clamp(normal.end.offset, 0, length) : length;
            ranges.push_back({node, node == first ? normal.start.path : node->path(), start, std::max(start, end)});
        }
        if (node == last)
            break;
    }
    return ranges;
}

// A mark must not cover part of a verbatim run, so a range that begins or ends inside one is
// widened to the run's edge. With characters 3 to 7 verbatim, a selection from 5 to 9 becomes 3 to
// 9. Empty ranges are left as they are.
std::vector<TextRange> markableRangesIn(const Document& document, const Selection& selection)
{
    std::vector<TextRange> ranges = textRangesIn(document, selection);
    for (TextRange& range : ranges) {
        if (range.end == range.start)
            continue;
        const Delta& delta = range.node->delta();
        // Tests that the key is present and not its value, so verbatim runs that touch are treated
        // as one.
        const auto verbatim = [&](int index) { return delta.attributesAt(index).contains(Delta::kVerbatimKey); };
        while (range.start > 0 && verbatim(range.start) && verbatim(range.start - 1))
            --range.start;
        while (range.end < textLength(*range.node) && verbatim(range.end - 1) && verbatim(range.end))
            ++range.end;
    }
    return ranges;
}

namespace editing {

namespace {

// The pending toggled style as changes: false takes a mark away, any other value sets it.
Attributes pendingStyle(const EditorState& state)
{
    Attributes pending;
    for (const auto& [key, value] : state.toggledStyle())
        pending.set(key, value.isBool() && !value.isTrue() ? Value() : value);
    return pending;
}

} // namespace

// Starts from what the text itself gives at offset and lays the pending toggles over it, so a mark
// switched on or off with no text selected takes effect on the next typed text.
Attributes typingAttributes(const EditorState& state, const Node& node, int offset)
{
    return node.delta().typingAttributesAt(offset).merged(pendingStyle(state));
}

// Text typed over a selection looks like the first selected character, with pending toggles laid
// over it. Nothing is answered for a caret, or for a selection that covers no text, and the caller
// then uses the typing attributes at the caret.
std::optional<Attributes> replacedAttributes(const EditorState& state)
{
    const auto& selection = state.selection();
    if (!selection || selection->isCollapsed())
        return std::nullopt;
    for (const TextRange& range : textRangesIn(state.document(), *selection)) {
        if (range.end > range.start) {
            return range.node->delta().attributesAt(range.start).merged(pendingStyle(state));
        }
    }
    return std::nullopt;
}

namespace {

// A position after the node at removed is deleted: later siblings of the node and their descendants move
// up one place.
Position afterRemoving(const Path& removed, Position position)
{
    // The index that changes is the one at the removed node's own level. With [2] removed, [4,1]
    // becomes [3,1] and [1] stays; with [2,0] removed, [3] stays because it has no index at that
    // level.
    const int depth = int(removed.size()) - 1;
    if (position.path.size() > depth && position.path.mid(0, depth) == removed.mid(0, depth)
        && position.path[depth] > removed[depth])
        position.path[depth] -= 1;
    return position;
}

// Removes a block selected as a whole; the caret goes to the end of the text before it, else to the start
// of the text after it, else into an empty paragraph put in its place.
Position deleteWholeBlock(Transaction& transaction, const Node& block)
{
    const Path path = block.path();
    const Node* previous = previousTextNode(block);
    const Node* next = nextTextNode(block);
    std::optional<Position> caret;
    // Text before the block keeps its path when the block goes, so this position needs no shift,
    // unlike the one after it.
    if (previous)
        caret = Position{previous->path(), textLength(*previous)};
    else if (next)
        caret = afterRemoving(path, Position{next->path(), 0});
    transaction.deleteNode(path);
    if (caret)
        return *caret;
    // With no text elsewhere there would be no place for a caret, so an empty paragraph fills the
    // gap.
    transaction.insertNode(path, textNode(kParagraph, {}, Delta()));
    return Position{path, 0};
}

} // namespace

// Records the removal without setting the selection or applying, and answers where the caret goes.
// A caret selection records nothing, so callers can pass their selection whatever it is. The start
// stays valid as the answer because the first block keeps its place, except when a whole block is
// deleted.
Position deleteRange(Transaction& transaction, const Selection& selection)
{
    const Selection normal = selection.normalized();
    const Position start = normal.start;
    if (normal.isCollapsed())
        return start;
    if (const Node* block = selectedBlock(transaction.document(), normal))
        return deleteWholeBlock(transaction, *block);
    if (normal.isSingleNode()) {
        transaction.deleteText(start.path, start.offset, normal.end.offset - start.offset);
        return start;
    }
    const Document& document = transaction.document();
    const Node* first = document.nodeAt(start.path);
    const Node* last = document.nodeAt(normal.end.path);
    if (tableCellOf(first) != tableCellOf(last)) {
        // Across cell walls only text goes; the structure stays.
        const std::vector<TextRange> ranges = textRangesIn(document, normal);
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
            if (it->end > it->start)
                transaction.deleteText(it->path, it->start, it->end - it->start);
        }
        return start;
    }

    // Every node after the first up to the last goes; children of removed nodes that lie after the
    // selection survive as children of the first node, in reading order.
    QSet<const Node*> walked;
    // Holds the topmost walked nodes: a node whose parent was walked goes together with that
    // parent. A parent comes before its children in reading order, so it is already in the set
    // when they are tested. The first node is not in the set, so its walked children are listed.
    std::vector<const Node*> removed;
    for (const Node* node = nextInPreorder(*first); node; node = nextInPreorder(*node)) {
        walked.insert(node);
        if (!walked.contains(node->parent()))
            removed.push_back(node);
        if (node == last)
            break;
    }
    // Suppose the selection runs from [0] to [1,0], and [1] also has a child at [1,1]. Then [1] is
    // removed with its subtree, but [1,1] lies past the selection, so it is copied and put under
    // [0].
    std::vector<std::pair<Path, const Node*>> survivors;
    for (const Node* node : walked) {
        for (const NodePtr& child : node->children()) {
            if (!walked.contains(child.get()))
                survivors.emplace_back(child->path(), child.get());
        }
    }
    // The set is walked in no particular order, so the paths restore the order of the document.
    std::sort(survivors.begin(), survivors.end(),
              [](const auto& a, const auto& b) { return comparePaths(a.first, b.first) < 0; });
    NodeList kept;
    for (const auto& survivor : survivors)
        kept.push_back(survivor.second->clone());

    // The first block keeps its text up to the start and takes over the last block's text from the
    // end of the selection on.
    Delta merged = first->delta().slice(0, start.offset);
    merged.append(last->delta().slice(normal.end.offset, textLength(*last)));
    transaction.setDelta(start.path, merged);
    // From back to front, so that a deletion does not shift the paths of the nodes still to go.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        transaction.deleteNode((*it)->path());
    if (!kept.empty()) {
        Path at = start.path;
        // Counted in the transaction after the deletions, as these may have taken some of the
        // first node's children; the survivors go behind those that remain.
        at.append(transaction.nodeAt(start.path)->childCount());
        transaction.insertNodes(at, std::move(kept));
    }
    return start;
}

// Typing over a selection deletes and inserts in one transaction. If the caret ends in a block
// without text, the answer is false and the recorded steps are dropped, since nothing was applied.
bool insertText(EditorState& state, const QString& text)
{
    if (!usable(state) || text.isEmpty())
        return false;
    const std::optional<Attributes> replaced = replacedAttributes(state);
    Transaction transaction = state.transaction();
    const Position at = deleteRange(transaction, *state.selection());
    const Node* node = transaction.nodeAt(at.path);
    if (!node || !node->hasDelta())
        return false;
    const Attributes attributes = replaced ? *replaced : typingAttributes(state, *node, at.offset);
    // The extra line feeds of typedText are for typing at a caret; text that replaces a selection
    // goes in as it is.
    const auto [typed, caretOffset] = replaced ? std::pair<QString, int>(text, int(text.size())) : typedText(*node, at.offset, text);
    transaction.insertText(at.path, at.offset, typed, attributes);
    const Position caret{at.path, at.offset + caretOffset};
    applyWithCaret(state, transaction, caret);
    stayInsideRun(state, Delta(typed, attributes), caret);
    return true;
}

// Answers what to insert and how far into it the caret goes. In a list item with the text "a\n\nb"
// and the caret at 2, typing x inserts "\nx\n" and gives "a\n\nx\n\nb": the new line keeps a blank
// line on both sides instead of touching a and b. The caret goes 2 further, right after the x.
std::pair<QString, int> typedText(const Node& node, int offset, const QString& text)
{
    if (isListType(node.type()) && !text.contains(QLatin1Char('\n'))) {
        const QString plain = node.delta().plainText();
        // Outside the text this gives a null character, so the test below can look two places back
        // and one ahead without bounds checks, and fails near the ends of the text.
        const auto at = [&](int i) { return i >= 0 && i < plain.size() ? plain.at(i) : QChar(); };
        const QChar feed = QLatin1Char('\n');
        if (at(offset - 1) == feed && at(offset) == feed && !at(offset - 2).isNull() && at(offset - 2) != feed
            && !at(offset + 1).isNull() && at(offset + 1) != feed)
            return {feed + text + feed, int(text.size()) + 1};
    }
    return {text, int(text.size())};
}

bool insertSoftBreak(EditorState& state)
{
    // In a table cell the command counts as done but changes nothing, so no line feed gets into
    // the cell.
    if (usable(state) && tableCellOf(state.document().nodeAt(state.selection()->end.path)))
        return true;
    return insertText(state, QStringLiteral("\n"));
}

bool deleteSelection(EditorState& state)
{
    if (!usable(state) || state.selection()->isCollapsed())
        return false;
    const Selection normal = state.selection()->normalized();
    const Node* node = state.document().nodeAt(normal.start.path);
    // The removed text is kept when it lies in one block. Across blocks an empty delta is passed
    // on, and stayInsideRun then leaves the toggled style alone.
    const Delta deleted = normal.isSingleNode() && node->hasDelta()
        ? node->delta().slice(normal.start.offset, normal.end.offset) : Delta();
    Transaction transaction = state.transaction();
    const Position at = deleteRange(transaction, *state.selection());
    applyWithCaret(state, transaction, at);
    stayInsideRun(state, deleted, at);
    return true;
}

bool deleteBackward(EditorState& state, Unit unit, const QSet<QString>& lineBlockTypes)
{
    return deleteAtCaret(state, unit, false, lineBlockTypes);
}

bool deleteForward(EditorState& state, Unit unit, const QSet<QString>& lineBlockTypes)
{
    return deleteAtCaret(state, unit, true, lineBlockTypes);
}

// Deletes the selection first and then splits at the caret left behind, within one transaction.
// The checks run from special to general: whole block, table cell, empty list item, caret at the
// start, and last the end or middle of the text.
bool splitBlock(EditorState& state)
{
    if (!usable(state))
        return false;
    // Enter on a divider or an image selected as a whole opens a paragraph after it.
    if (const Node* block = selectedBlock(state.document(), state.selection()))
        return addParagraphAfter(state, block->path());
    Transaction transaction = state.transaction();
    const Position at = deleteRange(transaction, *state.selection());
    const Node* node = transaction.nodeAt(at.path);
    if (!node || !node->hasDelta())
        return false;
    // A cell is not split. Selected text still goes, and the answer is true even when there was
    // none.
    if (tableCellOf(node)) {
        if (!transaction.isEmpty())
            applyWithCaret(state, transaction, at);
        return true;
    }
    const Delta delta = node->delta();
    const int length = delta.length();
    const bool list = isListType(node->type());

    // Enter on an empty item leaves the list step by step: a nested item moves out one level, and
    // one that is not nested becomes a paragraph.
    if (list && length == 0) {
        if (isNestedListItem(*node)) {
            applyWithCaret(state, transaction, {outdent(transaction, at.path), 0});
        } else {
            turnIntoParagraph(transaction, at.path);
            applyWithCaret(state, transaction, at);
        }
        return true;
    }

    Attributes attributes = attributesWithoutText(*node);
    // A new item made from a checked one starts unchecked.
    if (attributes.contains(kChecked))
        attributes.set(kChecked, false);
    if (at.offset == 0 && length > 0) {
        // At the start an empty block opens above; the block itself keeps its content and identity.
        transaction.insertNode(at.path, textNode(list ? node->type() : kParagraph, list ? attributes : Attributes(),
                                                 Delta()));
        applyWithCaret(state, transaction, {pathWithOffset(at.path, 1), 0});
        return true;
    }
    QString type = node->type();
    // At the end of a heading or similar block a plain paragraph follows, without the block's
    // attributes. In the middle the second half keeps the type, and a list item keeps its type in
    // both cases.
    if (!list && at.offset == length) {
        type = kParagraph;
        attributes = Attributes();
    }
    const bool intoChildren = node->childCount() > 0;
    transaction.setDelta(at.path, delta.slice(0, at.offset));
    Path target = pathWithOffset(at.path, 1);
    // When the block has children, the second half becomes the first of them. Placed after the
    // block it would come behind the children in reading order, though its text stood before them.
    if (intoChildren) {
        target = at.path;
        target.append(0);
    }
    // Both halves are cut from the copy taken earlier: "hello" split at 2 leaves "he" in the block
    // and puts "llo" in the new one, with the caret at its start.
    transaction.insertNode(target, textNode(type, attributes, delta.slice(at.offset, length)));
    applyWithCaret(state, transaction, {target, 0});
    return true;
}

// Works on the lines of text inside one block and answers false when nothing changes, as when no
// line has leading blanks to give up.
bool indentLines(EditorState& state, bool backward, int indentUnit)
{
    if (!usable(state) || !state.selection()->isSingleNode())
        return false;
    const Selection selection = *state.selection();
    const Selection normal = selection.normalized();
    const Path path = normal.start.path;
    const Node& node = *state.document().nodeAt(path);
    if (!node.hasDelta())
        return false;
    const QString text = node.delta().plainText();
    // The starts of the lines from the selection's start line to its end line; a selection that ends at
    // the start of a line only ends there.
    QList<int> starts;
    // The search starts one place before the offset, so a line feed right before it ends the
    // previous line. Offset 0 is taken apart because a start of -1 would mean the last character
    // to lastIndexOf.
    int lineStart = normal.start.offset > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), normal.start.offset - 1)) + 1 : 0;
    while (true) {
        starts.append(lineStart);
        const int next = int(text.indexOf(QLatin1Char('\n'), lineStart));
        // In "ab\ncd\nef" a selection from 4 to 6 takes the line at 3 alone, since the next line
        // starts at 6, where the selection ends; up to 7 it takes the line at 6 too.
        if (next < 0 || next + 1 >= normal.end.offset)
            break;
        lineStart = next + 1;
    }
    // Between other lines a blank one stays empty.
    const auto blank = [&](int start) {
        // A blank line that is the single one selected does gain the indent, so the caret can be
        // indented on an empty line.
        const int end = int(text.indexOf(QLatin1Char('\n'), start));
        return starts.size() > 1 && QStringView(text).mid(start, end < 0 ? -1 : end - start).trimmed().isEmpty();
    };
    // What each line gains, or gives up: up to indentUnit spaces, or one tab.
    const auto outdentWidth = [&](int start) {
        if (start < text.size() && text.at(start) == QLatin1Char('\t'))
            return 1;
        int width = 0;
        while (width < indentUnit && start + width < text.size() && text.at(start + width) == QLatin1Char(' '))
            ++width;
        return width;
    };
    QList<int> widths;
    for (const int start : starts)
        widths.append(backward ? outdentWidth(start) : blank(start) ? 0 : indentUnit);
    Transaction transaction = state.transaction();
    // From the last line to the first, so that the starts of the lines still to come stay valid.
    for (int i = int(starts.size()) - 1; i >= 0; --i) {
        if (widths[i] == 0)
            continue;
        if (backward)
            transaction.deleteText(path, starts[i], widths[i]);
        else
            transaction.insertText(path, starts[i], QString(indentUnit, QLatin1Char(' ')));
    }
    if (transaction.isEmpty())
        return false;
    // Offsets move with the text in front of them.
    const auto moved = [&](int offset) {
        int result = offset;
        // A line's change counts when it starts at or before the offset, measured in the old text.
        // Backward, an offset inside the removed blanks stops at its line's start: with starts 0
        // and 10 and widths 4 and 2, offset 11 becomes 11 - 4 - 1 = 6, the new start of the second
        // line.
        for (int i = 0; i < starts.size() && starts[i] <= offset; ++i)
            result += backward ? -std::min(widths[i], offset - starts[i]) : widths[i];
        return result;
    };
    // Uses the selection as it was made and not the normalized one, so a selection drawn backward
    // keeps its direction.
    transaction.setAfterSelection(
        Selection{{path, moved(selection.start.offset)}, {path, moved(selection.end.offset)}});
    state.apply(transaction);
    return true;
}

// Needs no selection, just an editable state. The new paragraph goes to the top level whatever the
// depth of path: for [2,0,1] it is inserted at [3].
bool addParagraphAfter(EditorState& state, const Path& path)
{
    if (!state.isEditable() || path.isEmpty())
        return false;
    const Path after{path.first() + 1};
    Transaction transaction = state.transaction();
    transaction.insertNode(after, textNode(kParagraph, {}, Delta()));
    applyWithCaret(state, transaction, {after, 0});
    return true;
}

bool continuesAsText(const Node& block)
{
    return block.type() == kParagraph || block.type() == QLatin1String("heading")
        || block.type() == QLatin1String("quote") || isListType(block.type());
}

// The item becomes the last child of the list item before it, taking its own children along in the
// copy. Without such a sibling nothing is done.
bool indentListItem(EditorState& state)
{
    if (!usable(state) || !state.selection()->isSingleNode())
        return false;
    const Selection selection = *state.selection();
    const Path path = selection.start.path;
    const Node& node = *state.document().nodeAt(path);
    const Node* previous = node.previousSibling();
    if (!isListType(node.type()) || !previous || !isListType(previous->type()))
        return false;
    // The previous sibling comes before the item, so deleting the item leaves this path valid.
    Path target = previous->path();
    target.append(previous->childCount());
    Transaction transaction = state.transaction();
    transaction.deleteNode(path);
    transaction.insertNode(target, node.clone());
    // Compares the item with the child that was last before the move; without one it begins a list
    // and counts from 1.
    numberFromOne(transaction, target, node, previous->childCount() > 0 ? previous->child(previous->childCount() - 1) : nullptr);
    transaction.setAfterSelection(Selection::single(target, selection.start.offset, selection.end.offset));
    state.apply(transaction);
    return true;
}

bool outdentListItem(EditorState& state)
{
    if (!usable(state) || !state.selection()->isSingleNode())
        return false;
    const Selection selection = *state.selection();
    const Node& node = *state.document().nodeAt(selection.start.path);
    if (!isNestedListItem(node))
        return false;
    Transaction transaction = state.transaction();
    const Path target = outdent(transaction, selection.start.path);
    // The item's text is unchanged by the move, so the old offsets hold under the new path.
    transaction.setAfterSelection(Selection::single(target, selection.start.offset, selection.end.offset));
    state.apply(transaction);
    return true;
}

// For a caret a pending toggle decides, even when it switches the mark off, before the surrounding
// text is asked. For a selection the mark is active when all the text in the widened ranges
// carries it; a selection without text answers false.
bool isMarkActive(const EditorState& state, const QString& key)
{
    if (!state.selection())
        return false;
    const Selection selection = *state.selection();
    if (selection.isCollapsed()) {
        if (state.toggledStyle().contains(key))
            return state.toggledStyle().value(key).isTrue();
        const Node* node = state.document().nodeAt(selection.start.path);
        return node && node->hasDelta() && typingAttributes(state, *node, selection.start.offset).value(key).isTrue();
    }
    bool any = false;
    for (const TextRange& range : markableRangesIn(state.document(), selection)) {
        const Delta part = range.node->delta().slice(range.start, range.end);
        for (const TextInsert& insert : part.inserts()) {
            if (!insert.attributes.value(key).isTrue())
                return false;
            any = true;
        }
    }
    return any;
}

bool toggleMark(EditorState& state, const QString& key)
{
    if (!usable(state))
        return false;
    if (state.selection()->isCollapsed()) {
        // With a caret the document stays as it is; the toggle waits in the state for the next
        // typed text.
        state.setToggledStyle(key, !isMarkActive(state, key));
        return true;
    }
    // A partly marked selection is not active, so the first toggle marks the whole of it and the
    // second clears it. The ranges are the same widened ones that isMarkActive tested, so the two
    // agree.
    const Value value = isMarkActive(state, key) ? Value() : Value(true);
    Transaction transaction = state.transaction();
    for (const TextRange& range : markableRangesIn(state.document(), *state.selection())) {
        if (range.end > range.start)
            transaction.formatText(range.path, range.start, range.end - range.start, {{key, value}});
    }
    if (transaction.isEmpty())
        return false;
    state.apply(transaction);
    return true;
}

// Selects from the first to the last position in text, so a document without text gives false and
// keeps its selection.
bool selectAll(EditorState& state)
{
    const auto first = firstTextPosition(state.document());
    const auto last = lastTextPosition(state.document());
    if (!first || !last)
        return false;
    state.setSelection(Selection{*first, *last}, SelectionReason::uiEvent);
    return true;
}

// Changes the block at the selection's end and keeps its text and children.
bool turnBlockInto(EditorState& state, const QString& type, const Attributes& attributes)
{
    if (!usable(state))
        return false;
    const Path path = state.selection()->end.path;
    const Node& node = *state.document().nodeAt(path);
    Attributes changes = attributes;
    // Old attributes that the new set does not name are set to null, which removes them: a heading
    // turned into a paragraph with no attributes given loses its level. The text is exempt, or the
    // block would be emptied.
    for (const auto& [key, value] : node.attributes()) {
        if (key != kDelta && !changes.contains(key))
            changes.set(key, Value());
    }
    Transaction transaction = state.transaction();
    transaction.updateType(path, type);
    transaction.updateAttributes(path, changes);
    if (transaction.isEmpty())
        return false;
    state.apply(transaction);
    return true;
}

bool insertBlockAfter(EditorState& state, NodePtr node)
{
    if (!usable(state))
        return false;
    Transaction transaction = state.transaction();
    // Goes in at the top level, after the block that holds the selection's end, however deeply
    // that end is nested. No selection is set for afterwards here.
    transaction.insertNode({state.selection()->end.path.first() + 1}, std::move(node));
    state.apply(transaction);
    return true;
}

} // namespace editing
} // namespace velumo::kit::richtext
