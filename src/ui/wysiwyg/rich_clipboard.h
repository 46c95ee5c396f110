#pragma once
// What the rich-text editor reads from the clipboard beyond its own nodes, and the HTML it puts there for
// other programs.
//
// Pasted data becomes blocks when it describes more than paragraphs of plain text: its HTML when that
// holds headings, lists, quotes, code, tables, rules, images or marks, else its text read as Markdown when
// that does. Anything else is left to the editor's plain-text paste, so plain text stays as it is.
//
// Copied nodes go out as HTML: their Markdown, exported as the page export writes a page's body, with the
// pictures of their images inlined from the files the editor shows.
//
// UI thread.

#include "kit/richtext/model/node.h"
#include "markdown/wysiwyg/block_editor_adapter.h"

class QMimeData;

namespace velumo {

// The blocks of Markdown text: its content blocks parsed, the others (front matter, indented code,
// comments, definitions) kept as raw blocks.
Blocks markdownBlocks(const QString& text);
// Whether blocks describe more than paragraphs of plain text (raw blocks and verbatim runs do not count).
bool holdsMarkup(const Blocks& blocks);
// The nodes pasted data describes, made by `adapter` (which resolves their images); empty for plain text.
kit::richtext::NodeList pastedNodes(const QMimeData& data, const BlockEditorAdapter& adapter);
// The HTML of copied nodes; empty when they hold nothing.
QString copiedHtml(const kit::richtext::NodeList& nodes);

} // namespace velumo
