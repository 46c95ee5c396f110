#pragma once
// HTML pasted into the rich-text editor, read as blocks through Qt's HTML reader: headings, paragraphs
// (line breaks kept), bulleted, numbered and task lists with their nesting, quoted paragraphs, code blocks
// (from "pre"), thematic breaks, tables (the first row is the header) and images; marks: bold, italic,
// strikethrough, underline, inline code, links and wiki links (the program's own exported "wikilink"
// spans, whose shown text becomes the target).
//
// An image becomes an image block after the text of the block that holds it, with the source that the
// image source function gives for it; where that gives none, it becomes a paragraph holding a link to it
// (its file name as the link's text). Without the function web addresses are kept and other sources give
// links.
//
// Left out: colours and font sizes (other programs put their computed styles on every run), embedded
// (data:) images, the start number of a numbered list (the numbers run from 1) and the marks that headings
// and header cells wear anyway (bold). Nothing is loaded from outside.
//
// UI thread (Qt's HTML reader is part of QtGui).

#include "markdown/wysiwyg/blocks.h"

#include <functional>
#include <optional>

namespace velumo {

// The image source the page writes for a pasted image's source, or none where it can only be linked to.
using PastedImageSource = std::function<std::optional<QString>(const QString& source)>;

Blocks htmlBlocks(const QString& html, const PastedImageSource& imageSource = {});

} // namespace velumo
