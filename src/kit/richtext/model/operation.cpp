/*
 * Inverts, locates and prints the four kinds of operation. Each function visits the variant with
 * one handler per kind or a generic one, so a new kind without a matching handler fails to
 * compile. Nothing here reads a document: an operation carries all that its inverse needs.
 */
#include "kit/richtext/model/operation.h"

#include "kit/overloaded.h"

#include <QStringList>

namespace velumo::kit::richtext {

namespace {

QString nodesText(const QList<NodeSnapshot>& nodes)
{
    QStringList texts;
    for (const NodeSnapshot& node : nodes)
        texts.append(node->debugText());
    return texts.join(QLatin1Char(','));
}

} // namespace

// Works by swapping the two sides, so inverting twice gives the first operation back. Insertion
// and deletion trade places with the same path and snapshots.
Operation invert(const Operation& op)
{
    return std::visit(Overloaded{
                          [](const InsertNodes& insert) -> Operation { return DeleteNodes{insert.path, insert.nodes}; },
                          [](const DeleteNodes& remove) -> Operation { return InsertNodes{remove.path, remove.nodes}; },
                          [](const UpdateAttributes& update) -> Operation {
                              // The new values take the place of the old ones. For a key that the
                              // update added, the old value is null, so the inverse removes the
                              // key again.
                              return UpdateAttributes{update.path, update.newAttributes, update.oldAttributes};
                          },
                          [](const UpdateType& change) -> Operation {
                              return UpdateType{change.path, change.newType, change.oldType};
                          },
                      },
                      op);
}

// The reference points into op and is valid only as long as op is. The explicit return type
// matters: without it the lambda would return a copy, and the reference would dangle.
const Path& operationPath(const Operation& op)
{
    return std::visit([](const auto& concrete) -> const Path& { return concrete.path; }, op);
}

QString debugText(const Operation& op)
{
    return std::visit(Overloaded{
                          [](const InsertNodes& insert) -> QString {
                              return QStringLiteral("insert ") + pathText(insert.path) + QLatin1Char(' ')
                                  + nodesText(insert.nodes);
                          },
                          [](const DeleteNodes& remove) -> QString {
                              return QStringLiteral("delete ") + pathText(remove.path) + QLatin1Char(' ')
                                  + nodesText(remove.nodes);
                          },
                          [](const UpdateAttributes& update) -> QString {
                              // Wrapping the maps in Value gives their compact JSON form.
                              return QStringLiteral("update ") + pathText(update.path) + QLatin1Char(' ')
                                  + Value(update.oldAttributes).debugText() + QStringLiteral(" -> ")
                                  + Value(update.newAttributes).debugText();
                          },
                          [](const UpdateType& change) -> QString {
                              return QStringLiteral("type ") + pathText(change.path) + QLatin1Char(' ') + change.oldType
                                  + QStringLiteral(" -> ") + change.newType;
                          },
                      },
                      op);
}

} // namespace velumo::kit::richtext
