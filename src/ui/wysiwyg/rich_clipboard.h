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

#include <functional>
#include <optional>
#include <utility>

class QMimeData;

namespace velumo {

// The blocks of Markdown text: its content blocks parsed, the others (front matter, indented code,
// comments, definitions) kept as raw blocks.
Blocks markdownBlocks(const QString& text);
// Whether blocks describe more than paragraphs of plain text (raw blocks and verbatim runs do not count).
bool holdsMarkup(const Blocks& blocks);
// Copies the file of a pasted image into the library: the image source the page writes for it and the
// file the editor shows; none when it cannot be copied in.
using ImageIntake = std::function<std::optional<std::pair<QString, QString>>(const QString& file)>;

// The nodes pasted data describes, their images shown through `resolve`; empty for plain text. Images of
// its HTML keep their web addresses; their local files are taken in through `intake`, and an image that
// neither has nor can be taken in becomes a link to its file.
kit::richtext::NodeList pastedNodes(const QMimeData& data, const BlockEditorAdapter::ImageResolver& resolve,
                                    const ImageIntake& intake = {});
// The HTML of copied nodes; empty when they hold nothing.
QString copiedHtml(const kit::richtext::NodeList& nodes);

} // namespace velumo
