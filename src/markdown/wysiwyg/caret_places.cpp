#include "markdown/wysiwyg/caret_places.h"

#include "markdown/wysiwyg/block_editor_adapter.h"
#include "markdown/wysiwyg/source_split.h"

#include <algorithm>

namespace velumo {

namespace rt = kit::richtext;

namespace {

// A node with text, its path in the document and where each of its characters stands in its block's
// Markdown (-1 where the matching lost it).
struct TextNode {
    rt::Path path;
    QString text;
    QList<int> places;
};

// A block of the page with its text's offset, the index of its first top-level node and its nodes.
struct PageBlock {
    const SourceBlock* block = nullptr;
    int start = 0;
    int firstNode = 0;
    rt::NodeList nodes;
};

void collectText(const rt::Node& node, const rt::Path& path, QList<TextNode>& out)
{
    if (node.hasDelta())
        out.append({path, node.delta().plainText(), {}});
    int index = 0;
    for (const rt::NodePtr& child : node.children())
        collectText(*child, path + rt::Path{index++}, out);
}

// The block's text nodes, each character placed at the first match after the one before it.
QList<TextNode> placedText(const PageBlock& block)
{
    QList<TextNode> texts;
    for (int i = 0; i < int(block.nodes.size()); ++i)
        collectText(*block.nodes[size_t(i)], {block.firstNode + i}, texts);
    const QString& markdown = block.block->text;
    int at = 0;
    for (TextNode& node : texts) {
        for (const QChar c : node.text) {
            const int found = int(markdown.indexOf(c, at));
            node.places.append(found);
            if (found >= 0)
                at = found + 1;
        }
    }
    return texts;
}

// Walks the page's blocks (not the front matter) and hands each, with its nodes, to `visit` until it answers
// true. Answers whether one did.
template <typename Visit>
bool walkBlocks(const QString& markdown, Visit visit)
{
    const SplitSource split = splitBlocks(markdown);
    const BlockEditorAdapter adapter;
    int offset = 0;
    int nodeIndex = 0;
    for (const SourceBlock& block : split.blocks) {
        offset += int(block.leading.size());
        PageBlock page{&block, offset, nodeIndex, {}};
        offset += int(block.text.size());
        if (block.kind == BlockKind::frontmatter)
            continue;
        page.nodes = adapter.toNodes(block);
        nodeIndex += int(page.nodes.size());
        if (visit(page))
            return true;
    }
    return false;
}

// The offset in the block's Markdown of a caret at `offset` in text node `index`.
int caretPlace(const QList<TextNode>& texts, int index, int offset, const QString& markdown)
{
    const TextNode& node = texts[index];
    offset = std::clamp(offset, 0, int(node.text.size()));
    for (int i = offset - 1; i >= 0; --i)
        if (node.places[i] >= 0)
            return node.places[i] + 1;
    for (int i = offset; i < node.text.size(); ++i)
        if (node.places[i] >= 0)
            return node.places[i];
    // An empty node: the end of its line, counting one line per text node before it.
    int end = -1;
    for (int line = 0; line <= index; ++line) {
        const int next = int(markdown.indexOf(QLatin1Char('\n'), end + 1));
        if (next < 0)
            return int(markdown.size());
        end = next;
    }
    return end;
}

} // namespace

std::optional<int> markdownOffsetOf(const QString& markdown, const rt::Position& position)
{
    if (position.path.isEmpty())
        return std::nullopt;
    const int top = position.path.first();
    std::optional<int> found;
    walkBlocks(markdown, [&](const PageBlock& block) {
        if (top >= block.firstNode + int(block.nodes.size()))
            return false;
        const QList<TextNode> texts = placedText(block);
        found = block.start;
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].path == position.path)
                found = block.start + caretPlace(texts, i, position.offset, block.block->text);
        return true;
    });
    return found;
}

std::optional<rt::Position> richPositionOf(const QString& markdown, int offset)
{
    offset = std::clamp(offset, 0, int(markdown.size()));
    std::optional<rt::Position> found;
    // The end of the last text before the blocks visited so far.
    std::optional<rt::Position> before;
    walkBlocks(markdown, [&](const PageBlock& block) {
        const QList<TextNode> texts = placedText(block);
        const int end = block.start + int(block.block->text.size());
        if (offset > end) {
            if (!texts.isEmpty())
                before = rt::Position{texts.last().path, int(texts.last().text.size())};
            return false;
        }
        if (texts.isEmpty())
            return false;
        // In the blank lines before the block: the end of the text before it, if any.
        if (offset < block.start && before) {
            found = before;
            return true;
        }
        const int place = offset - block.start;
        int node = -1;
        int character = -1;
        for (int i = 0; i < texts.size(); ++i)
            for (int c = 0; c < texts[i].places.size(); ++c)
                if (texts[i].places[c] >= 0 && texts[i].places[c] < place) {
                    node = i;
                    character = c;
                }
        if (node < 0) {
            found = rt::Position{texts.first().path, 0};
            return true;
        }
        // A line break between that character and the caret: the caret begins a later node's line.
        const int from = texts[node].places[character] + 1;
        const bool laterLine = block.block->text.mid(from, place - from).contains(QLatin1Char('\n'));
        if (laterLine && node + 1 < texts.size())
            found = rt::Position{texts[node + 1].path, 0};
        else
            found = rt::Position{texts[node].path, character + 1};
        return true;
    });
    return found ? found : before;
}

} // namespace velumo
