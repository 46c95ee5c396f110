#pragma once
// Copy and paste.
//
// Copying takes the selected content as nodes (selectedNodes): the selected blocks with their types,
// attributes and children, the first and last cut to the selection; a table the selection enters or
// leaves is copied as a table of the rows it touches. They go to the clipboard under the kit's own type,
// beside the selected text as plain text (each block's part on a line of its own, a table row by row with
// its cells joined by tabs); a block selected as a whole (a divider, an image) also goes as its picture.
//
// Pasting nodes (pasteNodes) replaces the selection: a single run of text joins the text at the caret with
// its marks; otherwise the first block's text joins the text before the caret, the other blocks follow,
// and the text after the caret joins the last one. An empty paragraph at the caret, an empty top-level
// list item (unless a single paragraph is pasted, whose text joins it) or a block selected as a whole
// gives way to the pasted blocks, which keep their types; so does the block at the caret when the caret
// is at the start of a paragraph and the first pasted block has text.
//
// Pasting plain text: the first line joins the text at the caret, every further line becomes a paragraph
// of its own, or an item of the list when the caret is in a list item (the last one takes the rest of the
// block); blank lines between them make no blocks. CRLF and CR count as line breaks.
//
// Inside a block of one of the line-holding types (code and raw blocks) or a table cell, both go in as
// plain text, line breaks included.

#include "kit/richtext/model/editor_state.h"

#include <QImage>
#include <QSet>

class QMimeData;

namespace velumo::kit::richtext {

QString selectedPlainText(const Document& document, const Selection& selection);
// The selected content as new nodes (new ids). A selection inside one block that leaves part of its text
// out gives a paragraph of the selected text.
NodeList selectedNodes(const Document& document, const Selection& selection);

// The kit's clipboard type: a list of nodes.
extern const QString kNodesMimeType;
// Clipboard data holding nodes (and a picture as image data when one is given).
QMimeData* nodesMimeData(const NodeList& nodes, const QImage& picture = QImage());
// The nodes held by clipboard data (new nodes with new ids); empty when it holds none or they are malformed.
NodeList nodesFromMimeData(const QMimeData& data);

// Whether text pasted at the caret goes in as it is, line breaks included: the caret is in a block of one of
// the line-holding types or in a table cell.
bool pastesAsPlainText(const EditorState& state, const QSet<QString>& lineBlockTypes);

namespace editing {

// Each answers whether it changed anything (nothing when not editable, without selection or for empty text).
bool pastePlainText(EditorState& state, const QString& text,
                    const QSet<QString>& lineBlockTypes = {QStringLiteral("code"), QStringLiteral("raw")});
bool pasteNodes(EditorState& state, NodeList nodes,
                const QSet<QString>& lineBlockTypes = {QStringLiteral("code"), QStringLiteral("raw")});

} // namespace editing
} // namespace velumo::kit::richtext
