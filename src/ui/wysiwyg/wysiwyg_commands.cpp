/*
 * Rewrites the blocks under a selection, and finds text to select, all through the editor state.
 * turnInto first offers the selection to turnLinesInto, whose false means that nothing was
 * changed, and only then converts whole blocks. The line variant replaces one block by new ones
 * cut from its delta, while the block variant updates type and attributes in place, so paths and
 * children stay. Both gather their changes in one transaction that also carries the new selection.
 * jumpToOccurrence applies no transaction and only sets the selection.
 */
#include "ui/wysiwyg/wysiwyg_commands.h"

namespace velumo {

namespace rt = kit::richtext;

namespace {

const QString kDelta = QStringLiteral("delta");

// Matches by prefix, so any type whose name begins with "table" counts, not just "table" itself.
bool isTable(const rt::Node& node)
{
    return node.type().startsWith(QLatin1String("table"));
}

// The nodes from `from` to `to` (paths in document order), depth first, outside tables.
void collectBlocks(const rt::Node& node, const rt::Path& from, const rt::Path& to, QList<const rt::Node*>& out)
{
    for (const rt::NodePtr& child : node.children()) {
        if (isTable(*child))
            continue;
        const rt::Path path = child->path();
        // Ends only this level; the callers' loops stop by the same test on their next child.
        if (rt::comparePaths(path, to) > 0)
            return;
        // A parent that starts before the range is left out, yet its children are still visited,
        // as the range may begin among them.
        if (rt::comparePaths(from, path) <= 0)
            out.append(child.get());
        collectBlocks(*child, from, to, out);
    }
}

struct Line {
    int start;
    int end;
};

// The end excludes the line break, and empty lines are kept: "ab\n\ncd" gives {0,2}, {3,3}, {4,6}.
// There is always at least one line.
QList<Line> linesOf(const QString& text)
{
    QList<Line> lines;
    int start = 0;
    for (;;) {
        const int end = int(text.indexOf(QLatin1Char('\n'), start));
        if (end < 0) {
            lines.append({start, int(text.size())});
            return lines;
        }
        lines.append({start, end});
        start = end + 1;
    }
}

// An offset right before a line break belongs to the line it ends; one past the text falls to the
// last line.
int lineOf(const QList<Line>& lines, int offset)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].start <= offset && offset <= lines[i].end)
            return i;
    return int(lines.size()) - 1;
}

rt::NodePtr blockOf(const QString& type, const rt::Attributes& attributes, const rt::Delta& delta)
{
    rt::Attributes all = attributes;
    all.set(kDelta, delta.toValue());
    return rt::Node::create(type, all);
}

} // namespace

bool turnLinesInto(rt::EditorState& state, const rt::Selection& given, const QString& type, const rt::Attributes& extra)
{
    const rt::Selection selection = given.normalized();
    if (selection.start.path != selection.end.path)
        return false;
    const rt::Path path = selection.start.path;
    const rt::Node* node = state.document().nodeAt(path);
    // The block is replaced by new ones built without children, so one that has children is
    // refused here.
    if (!node || path.isEmpty() || !node->hasDelta() || node->childCount() > 0 || node->type() == QLatin1String("velumo_code"))
        return false;
    const rt::Delta delta = node->delta();
    const QString text = delta.plainText();
    // Line offsets are counted in the plain text but slice the delta, so both must have the same
    // length.
    if (!text.contains(QLatin1Char('\n')) || int(text.size()) != delta.length())
        return false;
    const QList<Line> lines = linesOf(text);
    const int first = lineOf(lines, selection.start.offset);
    int last = lineOf(lines, selection.end.offset);
    // A range ending at the very start of a line covers none of it: in "ab\ncd", 0 to 3 touches
    // only the first line.
    if (last > first && selection.end.offset == lines[last].start)
        --last;
    // With every line touched there is nothing to split off, and turnInto converts the block as a
    // whole.
    if (first == 0 && last == int(lines.size()) - 1)
        return false;

    rt::Attributes oldAttributes = node->attributes();
    oldAttributes.remove(kDelta);
    rt::NodeList blocks;
    if (first > 0)
        blocks.push_back(blockOf(node->type(), oldAttributes, delta.slice(0, lines[first - 1].end)));
    const int turnedAt = int(blocks.size());
    // Headings get one block per line; other types keep the lines together in one block, soft
    // breaks included.
    if (type == QLatin1String("heading")) {
        for (int i = first; i <= last; ++i)
            blocks.push_back(blockOf(type, extra, delta.slice(lines[i].start, lines[i].end)));
    } else {
        blocks.push_back(blockOf(type, extra, delta.slice(lines[first].start, lines[last].end)));
    }
    if (last < int(lines.size()) - 1)
        blocks.push_back(blockOf(node->type(), oldAttributes, delta.slice(lines[last + 1].start, text.size())));

    // The selection moves with its lines into the turned blocks.
    const auto positionIn = [&](int offset, int line) {
        // Needed when the last line was dropped above: in "ab\ncd", the end offset 3 becomes 2,
        // the end of the first line.
        offset = std::clamp(offset, lines[line].start, lines[line].end);
        if (type == QLatin1String("heading"))
            return rt::Position{rt::pathWithOffset(path, turnedAt + line - first), offset - lines[line].start};
        return rt::Position{rt::pathWithOffset(path, turnedAt), offset - lines[first].start};
    };
    const int count = int(blocks.size());
    rt::Transaction transaction = state.transaction();
    transaction.insertNodes(path, std::move(blocks));
    // The insertion pushed the old block back by as many places as there are new blocks.
    transaction.deleteNode(rt::pathWithOffset(path, count));
    transaction.setAfterSelection(rt::Selection{positionIn(selection.start.offset, first),
                                                positionIn(selection.end.offset, last)});
    state.apply(transaction);
    return true;
}

void turnInto(rt::EditorState& state, const QString& type, const rt::Attributes& extra,
              std::optional<rt::Selection> selection)
{
    if (!selection)
        selection = state.selection();
    if (!selection)
        return;
    if (turnLinesInto(state, *selection, type, extra))
        return;
    const rt::Selection ordered = selection->normalized();
    QList<const rt::Node*> blocks;
    collectBlocks(state.document().root(), ordered.start.path, ordered.end.path, blocks);
    if (blocks.isEmpty())
        return;
    rt::Transaction transaction = state.transaction();
    for (const rt::Node* block : blocks) {
        const rt::Path path = block->path();
        rt::Attributes attributes;
        // The update merges into the existing attributes, so a leftover one must be set to null to
        // go away.
        for (const auto& entry : block->attributes())
            if (entry.first != kDelta && !extra.contains(entry.first))
                attributes.set(entry.first, nullptr);
        for (const auto& entry : extra)
            attributes.set(entry.first, entry.second);
        attributes.set(kDelta, block->delta().toValue());
        transaction.updateType(path, type);
        transaction.updateAttributes(path, attributes);
    }
    // The selection as given, not the ordered one, keeps its direction; paths and offsets are
    // unchanged by the update.
    transaction.setAfterSelection(*selection);
    state.apply(transaction);
}

namespace {

// Expects a lower-case, non-empty needle; an empty one would never advance the search. Each search
// resumes behind the last hit, so "aa" in "aaaa" is found at 0 and 2. Tables are searched too.
void findHits(const rt::Node& node, const QString& needle, QList<rt::Position>& hits)
{
    for (const rt::NodePtr& child : node.children()) {
        if (child->hasDelta()) {
            const QString text = child->delta().plainText().toLower();
            for (int at = int(text.indexOf(needle)); at >= 0; at = int(text.indexOf(needle, at + needle.size())))
                hits.append({child->path(), at});
        }
        findHits(*child, needle, hits);
    }
}

} // namespace

bool jumpToOccurrence(rt::EditorState& state, const QString& text, int occurrence, const std::function<void(int)>& scrollTo)
{
    const QString needle = text.toLower();
    if (needle.isEmpty())
        return false;
    QList<rt::Position> hits;
    findHits(state.document().root(), needle, hits);
    if (hits.isEmpty())
        return false;
    // With three hits, an occurrence of 7 selects the last and a negative one the first.
    const rt::Position hit = hits[std::clamp(occurrence, 0, int(hits.size()) - 1)];
    if (scrollTo)
        scrollTo(hit.path.first());
    state.setSelection(rt::Selection::single(hit.path, hit.offset, hit.offset + int(needle.size())),
                       rt::SelectionReason::searchHighlight,
                       {{QStringLiteral("selectionExtraInfoDisableToolbar"), true}});
    return true;
}

} // namespace velumo
