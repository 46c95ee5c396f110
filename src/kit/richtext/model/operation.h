#pragma once
// The four edits a transaction is made of. Each holds what it needs to be inverted: an insertion and a
// deletion hold the nodes themselves (as snapshots, with their ids), an attribute update holds the old
// and the new values of the keys it changes (null for a key that is absent on that side), and a type
// change holds both types.

#include "kit/richtext/model/node.h"
#include "kit/richtext/model/position.h"
#include "kit/richtext/model/value.h"

#include <QList>
#include <variant>

namespace velumo::kit::richtext {

// Inserts nodes as siblings starting at path.
struct InsertNodes {
    Path path;
    QList<NodeSnapshot> nodes;
};

// Deletes nodes, the siblings starting at path; nodes are the deleted nodes as they were.
struct DeleteNodes {
    Path path;
    QList<NodeSnapshot> nodes;
};

// Merges newAttributes into the node's attributes (a null value removes the key); oldAttributes hold the
// previous values of the same keys. A text edit is an update of "delta" holding the old and new text.
struct UpdateAttributes {
    Path path;
    Attributes oldAttributes;
    Attributes newAttributes;
};

// Changes the node's type; its id, attributes and children stay.
struct UpdateType {
    Path path;
    QString oldType;
    QString newType;
};

using Operation = std::variant<InsertNodes, DeleteNodes, UpdateAttributes, UpdateType>;

// The operation that undoes op when applied right after it.
Operation invert(const Operation& op);
// The path the operation acts on.
const Path& operationPath(const Operation& op);
QString debugText(const Operation& op);

} // namespace velumo::kit::richtext
