#pragma once
// Plain-text copy and paste. Copying joins the selected text of each block with LF. Pasting replaces the
// selection: the first line joins the text at the caret, every further line becomes a paragraph of its own
// (the last one takes the rest of the block). Inside a block of one of the line-holding types (code and
// raw blocks) or a table cell the text goes in as it is, line breaks included. CRLF and CR count as line
// breaks.
//
// A block selected as a whole (a divider, an image) is copied as the block itself, under the kit's own
// clipboard type, and pasting that type inserts a copy of the block.

#include "kit/richtext/model/editor_state.h"

#include <QSet>

class QImage;
class QMimeData;

namespace velumo::kit::richtext {

QString selectedPlainText(const Document& document, const Selection& selection);

// The clipboard type of a copied block.
extern const QString kBlockMimeType;
// Clipboard data holding a block (and its picture as image data when one is given).
QMimeData* blockMimeData(const Node& block, const QImage& picture);
// The block held by clipboard data (a new node with new ids); nullptr when it holds none or it is malformed.
NodePtr blockFromMimeData(const QMimeData& data);

namespace editing {

// Answers whether it changed anything (nothing when not editable, without selection or for empty text).
bool pastePlainText(EditorState& state, const QString& text,
                    const QSet<QString>& lineBlockTypes = {QStringLiteral("code"), QStringLiteral("raw")});
// Inserts a block: in place of a selected block, else after the top-level block at the caret (the
// selection's content goes first). A block without text is selected as a whole afterwards.
bool pasteBlock(EditorState& state, NodePtr block);

} // namespace editing
} // namespace velumo::kit::richtext
