/*
 * Builds paragraph and table nodes ready to be put into a document. Default attributes come first
 * and the caller's are merged over them, so the caller wins on a shared key and a null drops the
 * default. Table content arrives by column but is emitted by row.
 */
#include "kit/richtext/model/node_builders.h"

namespace velumo::kit::richtext {

NodePtr paragraphNode(const Delta& delta, const Attributes& attributes)
{
    Attributes all{{QStringLiteral("delta"), delta.toValue()}};
    return Node::create(QStringLiteral("paragraph"), all.merged(attributes));
}

NodePtr tableNode(std::vector<NodeList> columns, const Attributes& attributes)
{
    // The longest column sets the row count: columns of 2 and 1 entries give 2 rows and 4 cells,
    // the last one filled with an empty paragraph.
    std::size_t rows = 0;
    for (const NodeList& column : columns)
        rows = std::max(rows, column.size());
    NodeList cells;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // A null entry is filled like a missing one.
            NodePtr content = r < columns[c].size() && columns[c][r] ? std::move(columns[c][r]) : paragraphNode();
            NodeList cellChildren;
            cellChildren.push_back(std::move(content));
            cells.push_back(Node::create(QStringLiteral("table/cell"),
                                         {{QStringLiteral("colPosition"), qint64(c)},
                                          {QStringLiteral("rowPosition"), qint64(r)}},
                                         std::move(cellChildren)));
        }
    }
    const Attributes table{{QStringLiteral("colsLen"), qint64(columns.size())},
                           {QStringLiteral("rowsLen"), qint64(rows)},
                           {QStringLiteral("colDefaultWidth"), 160.0},
                           {QStringLiteral("rowDefaultHeight"), 40.0},
                           {QStringLiteral("colMinimumWidth"), 40.0}};
    return Node::create(QStringLiteral("table"), table.merged(attributes), std::move(cells));
}

} // namespace velumo::kit::richtext
