#include "markdown/wysiwyg/fidelity_document.h"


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
void separateNewNeighbours(std::vector<OutputBlock>& out)
{
    for (std::size_t i = 1; i < out.size(); ++i) {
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
void keepRuleFromOpeningFrontMatter(std::vector<OutputBlock>& out)
{
    if (out.empty() || !out.front().rewritten || !out.front().block.leading.isEmpty())
        return;
    QString& text = out.front().block.text;
    if (text == QLatin1String("---") || text.startsWith(QLatin1String("---\n")))
        text.replace(0, 3, QStringLiteral("***"));
}

// Whether a block's nodes are exactly the ones loaded for it, none changed since.
bool untouched(const QList<const kit::richtext::Node*>& nodes, int begin, int end,
               const std::pair<kit::richtext::NodeId, quint64>* loaded, int loadedCount)
{
    if (end - begin != loadedCount)
        return false;
    for (int i = 0; i < loadedCount; ++i) {
        const kit::richtext::Node* node = nodes[begin + i];
        if (node->id() != loaded[i].first || node->revision() != loaded[i].second)
            return false;
    }
    return true;
}

// A run of the editor's nodes that belongs to one source block (-1: new nodes before every known one).
struct Group {
    int block = -1;
    int begin = 0;
    int end = 0;
};

} // namespace

FidelityDocument::FidelityDocument(BlockEditorAdapter adapter, const QString& source)
    : m_adapter(std::move(adapter)), m_split(splitBlocks(source))
{
    m_loadedFrom.reserve(std::size_t(m_split.blocks.size()) + 1);
    for (int i = 0; i < m_split.blocks.size(); ++i) {
        m_loadedFrom.push_back(int(m_loaded.size()));
        const SourceBlock& block = m_split.blocks[i];
        if (block.kind == BlockKind::frontmatter)
            continue;
        kit::richtext::NodeList nodes = m_adapter.toNodes(block);
        for (const auto& node : nodes) {
            m_blockOfNode.insert(node->id(), i);
            m_loaded.emplace_back(node->id(), node->revision());
        }
        for (auto& node : nodes)
            m_nodes.push_back(std::move(node));
    }
    m_loadedFrom.push_back(int(m_loaded.size()));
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
    for (int i = 0; i < m_split.blocks.size(); ++i) {
        if (m_split.blocks[i].kind != BlockKind::frontmatter)
            baselineOf(i);
    }
    return m_baseline;
}

QString FidelityDocument::save(const QList<const Node*>& nodes) const
{
    // Group the nodes by source block. The block of a group never goes down, so each block's nodes are one
    // run and the groups come in page order.
    std::vector<Group> groups;
    int current = -1;
    for (int n = 0; n < nodes.size(); ++n) {
        const auto known = m_blockOfNode.constFind(nodes[n]->id());
        // A known node standing after a later block's nodes was moved: it is written where it stands.
        if (known != m_blockOfNode.constEnd() && *known >= current)
            current = *known;
        if (groups.empty() || groups.back().block != current)
            groups.push_back({current, n, n + 1});
        else
            groups.back().end = n + 1;
    }
    const auto runOf = [&](const Group& group) {
        QList<const Node*> run;
        run.reserve(group.end - group.begin);
        for (int n = group.begin; n < group.end; ++n)
            run.append(nodes[n]);
        return run;
    };

    std::vector<OutputBlock> out;
    out.reserve(std::size_t(m_split.blocks.size()) + 1);
    auto group = groups.cbegin();
    bool leadingWritten = false;
    const auto addLeading = [&] {
        if (leadingWritten)
            return;
        leadingWritten = true;
        if (group == groups.cend() || group->block != -1)
            return;
        out.push_back({{BlockKind::content, m_adapter.toMarkdown(runOf(*group)),
                        out.empty() ? QString() : QStringLiteral("\n")},
                       true,
                       -1});
        ++group;
    };

    bool hasBody = false;
    for (int i = 0; i < m_split.blocks.size(); ++i) {
        const SourceBlock& block = m_split.blocks[i];
        if (block.kind == BlockKind::frontmatter) {
            out.push_back({block, false, i});
            continue;
        }
        hasBody = true;
        addLeading();
        if (group == groups.cend() || group->block != i)
            continue;
        const Group& mine = *group++;
        const QString leading = block.leading.isEmpty() && !out.empty() ? QStringLiteral("\n\n") : block.leading;
        if (untouched(nodes, mine.begin, mine.end, m_loaded.data() + m_loadedFrom[i],
                      m_loadedFrom[i + 1] - m_loadedFrom[i])) {
            out.push_back({{block.kind, block.text, leading}, false, i});
            continue;
        }
        const QString markdown = serializeBlocks(m_adapter.toIr(runOf(mine)));
        if (markdown == baselineOf(i))
            out.push_back({{block.kind, block.text, leading}, false, i});
        else
            out.push_back({{BlockKind::content, markdown, leading}, true, i});
    }
    addLeading();
    separateNewNeighbours(out);
    keepRuleFromOpeningFrontMatter(out);

    qsizetype size = m_split.trailing.size();
    for (const OutputBlock& block : out)
        size += block.block.leading.size() + block.block.text.size();
    QString text;
    text.reserve(int(size + 1));
    for (const OutputBlock& block : out) {
        text += block.block.leading;
        text += block.block.text;
    }
    text += m_split.trailing;
    if (!hasBody && !text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

} // namespace velumo
