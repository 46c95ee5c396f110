#pragma once
// A page loaded into the rich-text editor such that saving writes back, byte for byte, every source block
// whose nodes the user did not change, and only the changed blocks as fresh Markdown.
//
// Built once per load from the page text (without byte-order mark, LF line ends): the source blocks are
// turned into editor nodes through the adapter, and for each block the Markdown its nodes serialise to
// is kept as the baseline. save() groups the editor's current top-level nodes by the block they came
// from (new nodes join the block of the nearest known node before them; a known node that now stands
// after a later block's node counts as new there), writes each block in page order, as loaded when its
// group still serialises to the baseline, else rewritten, and leaves out blocks whose nodes are all gone.
// A rewritten block is its loaded text with the edit carried over (mergeEdit), so that what the user did
// not touch keeps the writer's forms. A block that meets a neighbour it did not meet when loaded (a block
// between them deleted, or one of them rewritten such that the page would no longer split between them)
// is kept apart from it by a blank line, so that the two do not merge on reload, and a list the writer made
// at a rewritten block's start or end is written with another marker than the list beside it on the page,
// so that it does not join it. Empty paragraphs at the start and the end of the page are left out. save()
// does not change the document: the baseline stays the state at load.
//
// A block whose nodes are exactly those loaded, none changed since (same ids and revisions), is written as
// loaded without being serialised; the baseline of a block is made only when its nodes changed, so
// opening and saving a large page stay cheap.
//
// UI thread; the document owns the split and its maps, the editor owns the nodes once taken.

#include "kit/richtext/model/node.h"
#include "markdown/wysiwyg/block_editor_adapter.h"
#include "markdown/wysiwyg/source_split.h"

#include <QHash>
#include <vector>

namespace velumo {

class FidelityDocument {
public:
    using Node = kit::richtext::Node;
    using NodeId = kit::richtext::NodeId;

    FidelityDocument(BlockEditorAdapter adapter, const QString& source);

    const BlockEditorAdapter& adapter() const { return m_adapter; }
    const SplitSource& split() const { return m_split; }
    // The top-level nodes of every block but the front matter, in page order, until taken.
    const kit::richtext::NodeList& nodes() const { return m_nodes; }
    // Hands the nodes over to the editor.
    kit::richtext::NodeList takeNodes() { return std::move(m_nodes); }
    const QHash<NodeId, int>& blockOfNode() const { return m_blockOfNode; }
    // The Markdown the loaded nodes of block i serialise to, and that of every block.
    const QString& baselineOf(int block) const;
    const QHash<int, QString>& baseline() const;

    // The page text for the editor's current top-level nodes, in document order.
    QString save(const QList<const Node*>& nodes) const;

private:
    // Where a loaded block stands in the source: its text from textStart to textEnd, its leading text the
    // leadingSize characters before.
    struct BlockSpan {
        int textStart = 0;
        int textEnd = 0;
        int leadingSize = 0;
        // The leading text holds a blank line.
        bool blankLineBefore = false;
    };

    BlockEditorAdapter m_adapter;
    QString m_source;
    SplitSource m_split;
    std::vector<BlockSpan> m_spans;
    kit::richtext::NodeList m_nodes;
    QHash<NodeId, int> m_blockOfNode;
    mutable QHash<int, QString> m_baseline;
    // The (id, revision) of the top-level nodes as loaded, block after block: those of block i are
    // m_loaded[m_loadedFrom[i] .. m_loadedFrom[i + 1]).
    std::vector<std::pair<NodeId, quint64>> m_loaded;
    std::vector<int> m_loadedFrom;
};

} // namespace velumo
