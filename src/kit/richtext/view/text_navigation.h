#pragma once
// Walking a document in reading order: nodes in pre-order (a node before its children), text nodes
// (nodes with attributed text) and the first and last caret positions. Table cells are walls for
// editing: tableCellOf tells which cell, if any, holds a node, and a cell's place in its table's grid is
// known here, for the table block and for the editor's moves between cells alike.
//
// A block without text and without children (a divider, an image) is selected as a whole by a selection
// from offset 0 to offset 1 of its path: a block selection.

#include "kit/richtext/model/document.h"

#include <QPoint>
#include <optional>

namespace velumo::kit::richtext {

const Node* nextInPreorder(const Node& node);
const Node* previousInPreorder(const Node& node);
// The next and previous node with attributed text in reading order; nullptr at the ends.
const Node* nextTextNode(const Node& node);
const Node* previousTextNode(const Node& node);
std::optional<Position> firstTextPosition(const Document& document);
std::optional<Position> lastTextPosition(const Document& document);
// The "table/cell" ancestor of a node (or the node itself), or nullptr.
const Node* tableCellOf(const Node* node);
// The column and row of a cell node ("colPosition", "rowPosition").
QPoint tableCellPosition(const Node& cell);
// The child index of the cell at (column, row) of a table node; -1 when there is none.
int tableCellIndex(const Node& table, int column, int row);
// The plain-text length of a node (0 without text).
int textLength(const Node& node);
// Whether a node can be selected as a whole: no text, no children.
bool isWholeBlock(const Node& node);
// The block selection of the node at path.
inline Selection blockSelection(const Path& path)
{
    return Selection::single(path, 0, 1);
}
// The node a block selection selects; nullptr for any other selection.
const Node* selectedBlock(const Document& document, const std::optional<Selection>& selection);

} // namespace velumo::kit::richtext
