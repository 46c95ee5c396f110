#pragma once
// The kit's standard nodes: a paragraph, and a table with its cells.
//
// A table is a "table" node with "colsLen", "rowsLen" and the default layout attributes
// ("colDefaultWidth", "rowDefaultHeight", "colMinimumWidth"), holding one "table/cell" node per cell
// with "colPosition" and "rowPosition"; each cell holds the node given for it. The cells stand in reading
// order (every cell of row 0, then of row 1, …), so that walking the document in reading order (arrows,
// selections, copy, find) goes through a table row by row.

#include "kit/richtext/model/node.h"

namespace velumo::kit::richtext {

NodePtr paragraphNode(const Delta& delta = Delta(), const Attributes& attributes = {});

// columns[c][r] is the content of the cell in column c, row r; every column has the same number of rows
// (a missing cell gets an empty paragraph). attributes are merged into the table's own.
NodePtr tableNode(std::vector<NodeList> columns, const Attributes& attributes = {});

} // namespace velumo::kit::richtext
