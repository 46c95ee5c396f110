#pragma once
// HTML pasted into the rich-text editor, read as blocks through Qt's HTML reader: headings, paragraphs
// (line breaks kept), bulleted, numbered and task lists with their nesting, quoted paragraphs, code blocks
// (from "pre"), thematic breaks, tables (the first row is the header) and stand-alone web images; marks:
// bold, italic, strikethrough, underline, inline code, links and wiki links (the program's own exported
// "wikilink" spans, whose shown text becomes the target).
//
// Left out: colours and font sizes (other programs put their computed styles on every run), embedded
// (data:) and local images, the start number of a numbered list (the numbers run from 1) and the marks that
// headings and header cells wear anyway (bold). Nothing is loaded from outside.
//
// UI thread (Qt's HTML reader is part of QtGui).

#include "markdown/wysiwyg/blocks.h"

namespace velumo {

Blocks htmlBlocks(const QString& html);

} // namespace velumo
