#include "markdown/wysiwyg/fidelity_document.h"

#include "markdown/wysiwyg/block_merge.h"

#include <optional>

namespace velumo {

namespace {

// A block of the page being written. A block written as loaded is its source text; a rewritten one (and a
// leading text that differs from the loaded one) is held here.
struct OutputBlock {
    // The index of the loaded block, or -1 for nodes new before every loaded one.
    int source = -1;
    // Written from the editor's nodes rather than as loaded.
    bool rewritten = false;
    bool frontmatter = false;
    // The text between the previous block and this one, when not the loaded block's own.
    std::optional<QString> leading;
    // The rewritten text.
    QString text;
};

// Two blocks that are not separated by a blank line may read back as one (a paragraph continuing into
// the next, a line joining a quote). Blocks that met that way when loaded read apart as they did, and so
// do such neighbours one of which was rewritten when the page still splits between them where it did
// (`splitsApart(previous, block)`); where a block meets another it did not meet before (a block between them
// deleted, or a rewritten one that would run into its neighbour), a blank line is written between them. The
// front matter needs none. `blankLineBefore(i)`: whether the loaded leading text of block i holds a blank
// line.
template <typename BlankLineBefore, typename SplitsApart>
void separateNewNeighbours(std::vector<OutputBlock>& out, const BlankLineBefore& blankLineBefore,
                           const SplitsApart& splitsApart)
{
    for (std::size_t i = 1; i < out.size(); ++i) {
        const OutputBlock& previous = out[i - 1];
        OutputBlock& block = out[i];
        if (previous.frontmatter)
            continue;
        const bool neighbours = previous.source >= 0 && block.source == previous.source + 1;
        if (neighbours && ((!block.rewritten && !previous.rewritten) || splitsApart(previous, block)))
            continue;
        const bool blankLine = block.leading ? block.leading->count(QLatin1Char('\n')) >= 2 : blankLineBefore(block.source);
        if (!blankLine)
            block.leading = QStringLiteral("\n\n");
    }
}

// A page whose first line is "---" begins with front matter when a later line closes it. A rewritten
// block that begins the page with a rule ("---") writes it as "***", which reads as the same rule.
void keepRuleFromOpeningFrontMatter(std::vector<OutputBlock>& out)
{
    if (out.empty() || !out.front().rewritten || !out.front().leading || !out.front().leading->isEmpty())
        return;
    QString& text = out.front().text;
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

// The marker of the top-level list that a block's text begins with (or, with `last`, ends with), or none.
QChar listMarkerAt(const QString& text, bool last)
{
    const Blocks blocks = parseBlock(text);
    if (blocks.isEmpty())
        return QChar();
    if (!last) {
        const auto* item = std::get_if<ListItem>(&blocks.first());
        return item ? item->marker : QChar();
    }
    for (auto block = blocks.crbegin(); block != blocks.crend(); ++block) {
        const auto* item = std::get_if<ListItem>(&*block);
        if (!item)
            return QChar();
        if (item->indent == 0)
            return item->marker;
    }
    return QChar();
}

bool isListItem(const Block& block)
{
    return std::holds_alternative<ListItem>(block);
}

// A top-level paragraph without text or children.
bool isEmptyParagraph(const kit::richtext::Node& node)
{
    return node.type() == QLatin1String("paragraph") && node.childCount() == 0
        && (!node.hasDelta() || node.delta().isEmpty());
}

} // namespace

FidelityDocument::FidelityDocument(BlockEditorAdapter adapter, const QString& source)
    : m_adapter(std::move(adapter)), m_source(source), m_split(splitBlocks(source))
{
    m_loadedFrom.reserve(std::size_t(m_split.blocks.size()) + 1);
    m_spans.reserve(std::size_t(m_split.blocks.size()));
    int at = 0;
    for (int i = 0; i < m_split.blocks.size(); ++i) {
        m_loadedFrom.push_back(int(m_loaded.size()));
        const SourceBlock& block = m_split.blocks[i];
        at += block.leading.size();
        m_spans.push_back({at, at + int(block.text.size()), int(block.leading.size()), block.leading.count(QLatin1Char('\n')) >= 2});
        at += block.text.size();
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
    // Empty paragraphs at the start and the end of the page (Enter at its end, a click below its last
    // block, a page emptied before a paste) have no Markdown of their own: they are left out, so that they
    // change nothing in the file.
    qsizetype kept = nodes.size();
    while (kept > 0 && isEmptyParagraph(*nodes[kept - 1]))
        --kept;
    qsizetype first = 0;
    while (first < kept && isEmptyParagraph(*nodes[first]))
        ++first;
    if (first > 0 || kept < nodes.size())
        return save(nodes.mid(first, kept - first));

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
        out.push_back({-1, true, false, out.empty() ? QString() : QStringLiteral("\n"), m_adapter.toMarkdown(runOf(*group))});
        ++group;
    };

    const auto textOf = [&](const OutputBlock& block) {
        if (block.rewritten)
            return block.text;
        const BlockSpan& span = m_spans[std::size_t(block.source)];
        return m_source.mid(span.textStart, span.textEnd - span.textStart);
    };
    // The lists on the page right before and after a rewritten block, which a list the writer made at its
    // ends must not join.
    const auto neighboursOf = [&](const Blocks& blocks, int i) {
        ListNeighbours neighbours;
        if (blocks.isEmpty())
            return neighbours;
        if (isListItem(blocks.first()) && !out.empty() && !out.back().frontmatter)
            neighbours.before = listMarkerAt(textOf(out.back()), true);
        if (isListItem(blocks.last()) && group != groups.cend() && group->block == i + 1)
            neighbours.after = listMarkerAt(m_split.blocks[i + 1].text, false);
        return neighbours;
    };

    bool hasBody = false;
    for (int i = 0; i < m_split.blocks.size(); ++i) {
        const BlockSpan& span = m_spans[std::size_t(i)];
        if (m_split.blocks[i].kind == BlockKind::frontmatter) {
            out.push_back({i, false, true, std::nullopt, {}});
            continue;
        }
        hasBody = true;
        addLeading();
        if (group == groups.cend() || group->block != i)
            continue;
        const Group& mine = *group++;
        std::optional<QString> leading;
        if (span.leadingSize == 0)
            leading = out.empty() ? QString() : QStringLiteral("\n\n");
        else if (out.empty() && i > 0)
            // The blocks before it are gone: it starts the page, without the blank lines it stood after.
            leading = QString();
        if (untouched(nodes, mine.begin, mine.end, m_loaded.data() + m_loadedFrom[i],
                      m_loadedFrom[i + 1] - m_loadedFrom[i])) {
            out.push_back({i, false, false, std::move(leading), {}});
            continue;
        }
        const Blocks blocks = m_adapter.toIr(runOf(mine));
        QString markdown = serializeBlocks(blocks, neighboursOf(blocks, i));
        if (markdown == baselineOf(i)) {
            out.push_back({i, false, false, std::move(leading), {}});
            continue;
        }
        if (!leading)
            leading = m_split.blocks[i].leading;
        // The edit is carried over to the block's source, so that what it did not touch keeps its form.
        markdown = mergeEdit(m_split.blocks[i].text, baselineOf(i), markdown);
        out.push_back({i, true, false, std::move(leading), std::move(markdown)});
    }
    addLeading();
    const auto splitsApart = [&](const OutputBlock& previous, const OutputBlock& block) {
        const QString first = textOf(previous);
        const QString second = textOf(block);
        const QString leading = block.leading ? *block.leading : m_split.blocks[block.source].leading;
        QStringList apart;
        for (const QString& text : {first, second}) {
            for (const SourceBlock& part : splitBlocks(text).blocks)
                apart.append(part.text);
        }
        QStringList joined;
        for (const SourceBlock& part : splitBlocks(first + leading + second).blocks)
            joined.append(part.text);
        return joined == apart;
    };
    separateNewNeighbours(out, [&](int block) { return m_spans[std::size_t(block)].blankLineBefore; }, splitsApart);
    keepRuleFromOpeningFrontMatter(out);

    // Blocks written as loaded with their own leading text are copied from the source, each run of
    // neighbours in one piece.
    const auto sizeOf = [&](const OutputBlock& block) {
        const BlockSpan* span = block.source >= 0 ? &m_spans[std::size_t(block.source)] : nullptr;
        const int leading = block.leading ? int(block.leading->size()) : span->leadingSize;
        return leading + (block.rewritten ? int(block.text.size()) : span->textEnd - span->textStart);
    };
    qsizetype size = m_split.trailing.size() + 1;
    for (const OutputBlock& block : out)
        size += sizeOf(block);
    QString text;
    text.reserve(int(size));
    int runFrom = 0;
    int runTo = 0;
    const auto flush = [&] {
        text.append(m_source.constData() + runFrom, runTo - runFrom);
        runFrom = runTo = 0;
    };
    for (const OutputBlock& block : out) {
        if (block.rewritten) {
            flush();
            text += *block.leading;
            text += block.text;
            continue;
        }
        const BlockSpan& span = m_spans[std::size_t(block.source)];
        int from = span.textStart - span.leadingSize;
        if (block.leading) {
            flush();
            text += *block.leading;
            from = span.textStart;
        }
        if (runTo != from) {
            flush();
            runFrom = from;
        }
        runTo = span.textEnd;
    }
    flush();
    text += m_split.trailing;
    if (!hasBody && !text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

} // namespace velumo
