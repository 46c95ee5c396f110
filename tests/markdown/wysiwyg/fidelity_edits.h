#pragma once
// The round-trip property of the fidelity document: one random top-level node of a page is edited in
// place (keeping its id, as the editor does) or deleted, and the page is saved. Every other block must be
// written with its loaded bytes, only line feeds may change between them, and the saved page must read
// back as the loaded one with only that change.
//
// Used by the fidelity document tests and by bench/block_round_trip (the long run). Header-only.

#include "block_generator.h"

#include "kit/richtext/model/document.h"
#include "kit/richtext/model/transaction.h"
#include "markdown/wysiwyg/fidelity_document.h"

namespace velumo::test {

// The blocks a page reads back as: front matter left out, opaque blocks raw, the rest read block by block.
inline Blocks pageBlocks(const QString& page)
{
    Blocks blocks;
    for (const SourceBlock& block : splitBlocks(page).blocks) {
        if (block.kind == BlockKind::content)
            blocks += parseBlock(block.text);
        else if (block.kind == BlockKind::opaque)
            blocks.append(RawBlock{block.text});
    }
    return blocks;
}

// What blocks from the editor read back as: a heading's or a cell's line breaks are blanks, a cell has no
// blanks at its ends, and an image is tight against a neighbour only when it is written on the next line
// of the same paragraph (an edit may leave a flag for a neighbour that is gone).
inline Blocks asRead(Blocks blocks)
{
    const auto inParagraph = [&](int i) {
        return i >= 0 && i < blocks.size()
            && (std::holds_alternative<Paragraph>(blocks[i]) || std::holds_alternative<ImageBlock>(blocks[i]));
    };
    const auto image = [&](int i) { return i >= 0 && i < blocks.size() ? std::get_if<ImageBlock>(&blocks[i]) : nullptr; };
    QList<std::pair<bool, bool>> tight;
    for (int i = 0; i < blocks.size(); ++i) {
        const ImageBlock* current = image(i);
        if (!current)
            continue;
        const bool before = inParagraph(i - 1) && (current->tightBefore || (image(i - 1) && image(i - 1)->tightAfter));
        const bool after = inParagraph(i + 1) && (current->tightAfter || (image(i + 1) && image(i + 1)->tightBefore));
        tight.append({before, after});
    }
    for (int i = 0, k = 0; i < blocks.size(); ++i) {
        auto* current = std::get_if<ImageBlock>(&blocks[i]);
        if (!current)
            continue;
        std::tie(current->tightBefore, current->tightAfter) = tight[k++];
        // An embed's caption is its alt text.
        if (current->source.startsWith(QLatin1String("[[")) && current->source.endsWith(QLatin1String("]]"))) {
            const QString target = current->source.mid(2, current->source.size() - 4).section(QLatin1Char('|'), 0, 0);
            const QString alt = current->alt.trimmed();
            current->source = QStringLiteral("[[") + target + (alt.isEmpty() || alt == target ? QString() : QLatin1Char('|') + alt)
                + QStringLiteral("]]");
            current->alt = alt.isEmpty() ? target : alt;
        }
    }
    const auto oneLine = [](Spans& spans) {
        for (Span& span : spans) {
            if (!span.wikiTarget)
                span.text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar(0x2028), QLatin1Char(' '));
        }
        spans = normalize(spans);
    };
    for (Block& block : blocks) {
        if (auto* heading = std::get_if<Heading>(&block))
            oneLine(heading->spans);
        if (auto* table = std::get_if<TableBlock>(&block)) {
            for (Spans& cell : table->header)
                cell = BlockGenerator::cellAsRead(cell);
            for (auto& row : table->rows)
                for (Spans& cell : row)
                    cell = BlockGenerator::cellAsRead(cell);
        }
    }
    return blocks;
}

// Described as the block tests describe them (describeBlocks), with list numbers left out as well: a
// rewritten list is numbered as the writer counts, which the block tests cover.
inline QStringList describeUnnumbered(Blocks blocks)
{
    for (Block& block : blocks) {
        if (auto* item = std::get_if<ListItem>(&block))
            item->number = 1;
    }
    return describeBlocks(blocks);
}

// Edits or deletes one top-level node of `page` as the seed says, saves, and checks the property: empty
// when it holds, else a report.
inline QString editFailure(const QString& page, quint32 seed)
{
    using namespace kit::richtext;
    const BlockEditorAdapter adapter;
    FidelityDocument fidelity(adapter, page);
    Document document(fidelity.takeNodes());
    const int count = int(document.blocks().size());
    if (count == 0)
        return QString();
    BlockGenerator random(seed);
    const int index = random.below(count);
    const Node& target = *document.blocks()[std::size_t(index)];
    const int edited = fidelity.blockOfNode().value(target.id());
    QString change;
    {
        Transaction transaction(document);
        const QString& type = target.type();
        const bool text = QStringList{"paragraph", "heading", "quote", "bulleted_list", "numbered_list", "todo_list"}
                              .contains(type);
        if (random.chance(30) || !(text || type == "velumo_code" || type == "image" || type == "table")) {
            transaction.deleteNode({index});
            change = QStringLiteral("deleted");
        } else if (text) {
            const bool nonEmpty = type == "paragraph" || type == "quote";
            transaction.setDelta({index}, BlockEditorAdapter::toDelta(random.spans(nonEmpty)));
            change = QStringLiteral("new text");
        } else if (type == "velumo_code") {
            transaction.setDelta({index}, Delta(random.codeText()));
            change = QStringLiteral("new code");
        } else if (type == "image") {
            // An embed's alt text is its caption, written inside the link: a word.
            const bool embed = target.attribute(QStringLiteral("src")).textOrEmpty().startsWith(QLatin1String("[["));
            transaction.updateAttributes({index}, {{QStringLiteral("alt"), embed ? random.word() : random.text(3, false)}});
            change = QStringLiteral("new alt text");
        } else {
            const int cell = random.below(std::max(1, target.childCount()));
            transaction.setDelta({index, cell, 0}, BlockEditorAdapter::toDelta(random.spans(false, 3)));
            change = QStringLiteral("new cell text");
        }
        for (const Operation& op : transaction.operations())
            document.apply(op);
    }
    QList<const Node*> nodes;
    for (const auto& node : document.blocks())
        nodes.append(node.get());
    const QString saved = fidelity.save(nodes);

    // What the edited block is now, and the pieces of the page in order: loaded texts and that block.
    QList<const Node*> group;
    for (const Node* node : nodes) {
        if (fidelity.blockOfNode().value(node->id(), -1) == edited)
            group.append(node);
    }
    // The edited block is written in whatever form reads as its nodes (its source with the edit carried
    // over, or fresh Markdown): only the blocks around it are looked for.
    const SplitSource& split = fidelity.split();
    QList<std::pair<QString, bool>> pieces;
    Blocks expected;
    bool afterEdit = false;
    for (int i = 0; i < split.blocks.size(); ++i) {
        const SourceBlock& block = split.blocks[i];
        if (i != edited) {
            pieces.append({block.text, std::exchange(afterEdit, false)});
            expected += block.kind == BlockKind::frontmatter ? Blocks()
                : block.kind == BlockKind::opaque            ? Blocks{RawBlock{block.text}}
                                                             : parseBlock(block.text);
            continue;
        }
        afterEdit = true;
        if (!group.isEmpty())
            expected += asRead(adapter.toIr(group));
    }
    const QString report = QStringLiteral("page:\n") + page + QStringLiteral("\nnode ") + QString::number(index)
        + QLatin1Char(' ') + change + QStringLiteral("; saved:\n") + saved;
    int at = 0;
    for (const auto& [piece, anythingBefore] : pieces) {
        const int found = int(saved.indexOf(piece, at));
        if (found < 0 || (!anythingBefore && QStringView(saved).mid(at, found - at).count(QLatin1Char('\n')) != found - at))
            return report + QStringLiteral("\nnot found as loaded or written after line feeds:\n") + piece;
        at = found + int(piece.size());
    }
    if (QStringView(saved).mid(at) != split.trailing && !(afterEdit && saved.endsWith(split.trailing)))
        return report + QStringLiteral("\nthe page's end changed");
    const QStringList read = describeUnnumbered(pageBlocks(saved));
    const QStringList wanted = describeUnnumbered(expected);
    if (read != wanted)
        return report + QStringLiteral("\nread:\n  ") + read.join(QStringLiteral("\n  ")) + QStringLiteral("\nexpected:\n  ")
            + wanted.join(QStringLiteral("\n  "));
    return QString();
}

} // namespace velumo::test
