#pragma once
// The same place of a Markdown page in its two editors: an offset in the page's Markdown (the source
// editor's caret) and a position in the rich-text document made from that Markdown.
//
// The page is cut into source blocks and each block turned into nodes as the rich-text document is built
// (source_split.h, block_editor_adapter.h), so top-level node i belongs to a known block. Inside a block
// the nodes' text is matched character by character, in order, against the block's Markdown, skipping what
// the Markdown adds (heading and list marks, emphasis, link targets): a character stands at the offset
// where it was matched. A caret between two characters sits right after the first one's place, so that it
// stays outside the markup that closes before it. Text the matching cannot follow (an image's source, a
// table's layout) lands at the nearest place it can.
//
// Pure; any thread.

#include "kit/richtext/model/position.h"

#include <QString>
#include <optional>

namespace velumo {

// The offset in `markdown` of a position of the rich-text document made from it; none when the document
// has no such node.
std::optional<int> markdownOffsetOf(const QString& markdown, const kit::richtext::Position& position);

// The position in the rich-text document made from `markdown` that shows offset `offset` of it (clamped to
// the text); none when the document has no text node.
std::optional<kit::richtext::Position> richPositionOf(const QString& markdown, int offset);

} // namespace velumo
