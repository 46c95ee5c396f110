#include "markdown/wysiwyg/fidelity_document.h"

#include <map>

namespace velumo {

namespace {

struct OutputBlock {
    SourceBlock block;
    // Written from the editor's nodes rather than as loaded.
    bool rewritten = false;
    // The index of the loaded block, or -1 for nodes new before every loaded one.
    int source = -1;
};

// Two blocks that are not separated by a blank line may read back as one (a paragraph continuing into
// the next, a line joining a quote). Blocks that met that way when loaded read apart as they did; where a
// block meets another it did not meet before (one of them rewritten, or a block between them deleted), a
// blank line is written between them. The front matter needs none.
void separateNewNeighbours(QList<OutputBlock>& out)
{
    for (int i = 1; i < out.size(); ++i) {
        const OutputBlock& previous = out[i - 1];
        SourceBlock& block = out[i].block;
        const bool metBefore = !out[i].rewritten && !previous.rewritten && previous.source >= 0
            && out[i].source == previous.source + 1;
        if (!metBefore && previous.block.kind != BlockKind::frontmatter && block.leading.count(QLatin1Char('\n')) < 2)
            block.leading = QStringLiteral("\n\n");
    }
}

// A page whose first line is "---" begins with front matter when a later line closes it. A rewritten
// block that begins the page with a rule ("---") writes it as "***", which reads as the same rule.
void keepRuleFromOpeningFrontMatter(QList<OutputBlock>& out)
{
    if (out.isEmpty() || !out.first().rewritten || !out.first().block.leading.isEmpty())
        return;
    QString& text = out.first().block.text;
    if (text == QLatin1String("---") || text.startsWith(QLatin1String("---\n")))
        text.replace(0, 3, QStringLiteral("***"));
}

// Whether a block's nodes are exactly the ones loaded for it, none changed since.
bool untouched(const QList<const kit::richtext::Node*>& nodes, const QList<std::pair<quint64, quint64>>& loaded)
{
    if (nodes.size() != loaded.size())
        return false;
    for (int i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->id() != loaded[i].first || nodes[i]->revision() != loaded[i].second)
            return false;
    }
    return true;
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
        QList<std::pair<NodeId, quint64>>& loaded = m_loaded[i];
        for (const auto& node : nodes) {
            m_blockOfNode.insert(node->id(), i);
            loaded.append({node->id(), node->revision()});
        }
        for (auto& node : nodes)
            m_nodes.push_back(std::move(node));
    }
}

const QString& FidelityDocument::baselineOf(int block) const
{
    auto it = m_baseline.find(block);
    if (it == m_baseline.end()) {
        // The block's nodes as loaded: parsing is deterministic, so they serialise as the loaded ones did.
        QString markdown;
        if (block >= 0 && block < m_split.blocks.size() && m_split.blocks[block].kind != BlockKind::frontmatter) {
            const kit::richtext::NodeList nodes = m_adapter.toNodes(m_split.blocks[block]);
            QList<const Node*> pointers;
            for (const auto& node : nodes)
                pointers.append(node.get());
            markdown = m_adapter.toMarkdown(pointers);
        }
        it = m_baseline.insert(block, markdown);
    }
    return *it;
}

const QHash<int, QString>& FidelityDocument::baseline() const
{
    for (auto it = m_loaded.begin(); it != m_loaded.end(); ++it)
        baselineOf(it.key());
    return m_baseline;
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
                    true,
                    -1});
    };

    bool hasBody = false;
    for (int i = 0; i < m_split.blocks.size(); ++i) {
        const SourceBlock& block = m_split.blocks[i];
        if (block.kind == BlockKind::frontmatter) {
            out.append({block, false, i});
            continue;
        }
        hasBody = true;
        addLeading();
        const auto group = groups.find(i);
        if (group == groups.end())
            continue;
        const QString leading = block.leading.isEmpty() && !out.isEmpty() ? QStringLiteral("\n\n") : block.leading;
        if (untouched(group->second, m_loaded.value(i))) {
            out.append({{block.kind, block.text, leading}, false, i});
            continue;
        }
        const QString markdown = serializeBlocks(m_adapter.toIr(group->second));
        if (markdown == baselineOf(i))
            out.append({{block.kind, block.text, leading}, false, i});
        else
            out.append({{BlockKind::content, markdown, leading}, true, i});
    }
    addLeading();
    separateNewNeighbours(out);
    keepRuleFromOpeningFrontMatter(out);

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
