#pragma once
// Converts between the block representation (blocks.h) and the rich-text editor's node document
// (kit/richtext/model): source blocks to editor nodes, editor nodes back to blocks and Markdown, and spans
// to the editor's attributed text and back. Node types: "paragraph", "heading" (level), "bulleted_list",
// "numbered_list" (number), "todo_list" (checked), "quote", "velumo_code" (language), "velumo_raw",
// "divider", "image" (url, align, src, alt, tight_before, tight_after) and the kit's "table"; list items
// nest by depth, carry their list's "marker" ("-", "*", "+", "." or ")") and those of a loose list carry
// "loose". Text attributes: bold, italic, strikethrough, underline, code, href, font_color
// ("0xff" and six hex digits), font_size (15 × the scale), wiki, raw_md.
//
// No conversion fails: unknown node types become raw blocks of their text, and attributes from a document
// are bounded before use (heading levels 1–6, table sizes clamped to the cells present, a malformed colour
// or a non-finite or non-positive size is unset).
//
// An adapter is made per load of a page and is used on the UI thread; preparse() runs its work on a
// background thread of its own, named "markdown-preparse".

#include "kit/richtext/model/node.h"
#include "markdown/wysiwyg/blocks.h"
#include "markdown/wysiwyg/source_split.h"

#include <QFuture>
#include <QHash>
#include <functional>
#include <optional>

namespace velumo {

class BlockEditorAdapter {
public:
    using Node = kit::richtext::Node;
    using NodeList = kit::richtext::NodeList;
    using Delta = kit::richtext::Delta;
    // Blocks by the exact text of their source block.
    using PreparsedBlocks = QHash<QString, Blocks>;
    // The file path or URL the editor should load for an image source, or none.
    using ImageResolver = std::function<std::optional<QString>(const QString& source)>;

    explicit BlockEditorAdapter(PreparsedBlocks preparsed = {}, ImageResolver resolveImage = {});

    // Splits text and parses every content block on a new background thread ("markdown-preparse"); the
    // future delivers the map (blocks with equal text share one entry). Never fails: should the work
    // fail, the map is empty and pages are parsed block by block as without pre-parse.
    static QFuture<PreparsedBlocks> preparse(const QString& text);

    const PreparsedBlocks& preparsed() const { return m_preparsed; }

    // The nodes of one source block: an opaque block is one raw node; any other is parsed (or taken
    // from the pre-parsed map).
    NodeList toNodes(const SourceBlock& block) const;
    NodeList fromIr(const Blocks& blocks) const;
    Blocks toIr(const QList<const Node*>& nodes) const;
    // serializeBlocks(toIr(nodes)).
    QString toMarkdown(const QList<const Node*>& nodes) const;

    static Delta toDelta(const Spans& spans);
    static Spans fromDelta(const Delta& delta);

private:
    kit::richtext::NodePtr nodeOf(const Block& block) const;

    PreparsedBlocks m_preparsed;
    ImageResolver m_resolveImage;
};

} // namespace velumo
