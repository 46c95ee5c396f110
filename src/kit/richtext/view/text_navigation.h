#pragma once
// Walking a document in reading order: nodes in pre-order (a node before its children), text nodes
// (nodes with attributed text) and the first and last caret positions. Table cells are walls for
// editing: tableCellOf tells which cell, if any, holds a node.

#include "kit/richtext/model/document.h"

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
// The plain-text length of a node (0 without text).
int textLength(const Node& node);

} // namespace velumo::kit::richtext
