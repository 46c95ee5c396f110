#include "markdown/wysiwyg/fidelity_document.h"

#include <map>

namespace velumo {

namespace {

struct OutputBlock {
    SourceBlock block;
    // Written from the editor's nodes rather than as loaded.
    bool rewritten = false;
};

// Two blocks that are not separated by a blank line may read back as one (a paragraph continuing into
// the next, for instance). Where a rewritten block meets a neighbour that way, a blank line is written
// between them; the front matter needs none.
void separateRewrittenBlocks(QList<OutputBlock>& out)
{
    for (int i = 1; i < out.size(); ++i) {
        const OutputBlock& previous = out[i - 1];
        SourceBlock& block = out[i].block;
        if ((out[i].rewritten || previous.rewritten) && previous.block.kind != BlockKind::frontmatter
            && block.leading.count(QLatin1Char('\n')) < 2)
            block.leading = QStringLiteral("\n\n");
    }
}

} // namespace

FidelityDocument::FidelityDocument(BlockEditorAdapter adapter, const QString& source)
    : m_adapter(std::move(adapter)), m_split(splitBlocks(source))
{
    for (int i = 0; i < m_split.blocks.size(); ++i) {
        const SourceBlock& block = m_split.blocks[i];
        if (block.kind == BlockKind::frontmatter)
            continue;
        kit::richtext::NodeList nodes = m_adapter.toNodes(block);
        QList<const Node*> pointers;
        for (const auto& node : nodes) {
            m_blockOfNode.insert(node->id(), i);
            pointers.append(node.get());
        }
        m_baseline.insert(i, m_adapter.toMarkdown(pointers));
        for (auto& node : nodes)
            m_nodes.push_back(std::move(node));
    }
}

QString FidelityDocument::save(const QList<const Node*>& nodes) const
{
    // Group the nodes by source block; -1 holds new nodes before every known one.
    std::map<int, QList<const Node*>> groups;
    int current = -1;
    for (const Node* node : nodes) {
        const auto known = m_blockOfNode.constFind(node->id());
        // A known node standing after a later block's nodes was moved: it is written where it stands.
        if (known != m_blockOfNode.constEnd() && *known >= current)
            current = *known;
        groups[current].append(node);
    }

    QList<OutputBlock> out;
    bool leadingWritten = false;
    const auto addLeading = [&] {
        if (leadingWritten)
            return;
        leadingWritten = true;
        const auto group = groups.find(-1);
        if (group == groups.end())
            return;
        out.append({{BlockKind::content, m_adapter.toMarkdown(group->second),
                     out.isEmpty() ? QString() : QStringLiteral("\n")},
                    true});
    };

    bool hasBody = false;
    for (int i = 0; i < m_split.blocks.size(); ++i) {
        const SourceBlock& block = m_split.blocks[i];
        if (block.kind == BlockKind::frontmatter) {
            out.append({block, false});
            continue;
        }
        hasBody = true;
        addLeading();
        const auto group = groups.find(i);
        if (group == groups.end())
            continue;
        const QString markdown = serializeBlocks(m_adapter.toIr(group->second));
        const QString leading = block.leading.isEmpty() && !out.isEmpty() ? QStringLiteral("\n\n") : block.leading;
        if (markdown == m_baseline.value(i))
            out.append({{block.kind, block.text, leading}, false});
        else
            out.append({{BlockKind::content, markdown, leading}, true});
    }
    addLeading();
    separateRewrittenBlocks(out);

    SplitSource result;
    for (const OutputBlock& block : out)
        result.blocks.append(block.block);
    result.trailing = m_split.trailing;
    QString text = result.join();
    if (!hasBody && !text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

} // namespace velumo
