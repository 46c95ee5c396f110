#pragma once
// A compact text form of a Markdown node tree for test expectations.

#include "kit/markdown/node.h"

#include <QStringList>

namespace velumo::test {

// Elements as tag[attr=value,…](children), text in quotes (inline raw HTML as html"…"), siblings
// separated by a space.
inline QString dumpTree(const kit::markdown::NodeList& nodes)
{
    QStringList parts;
    for (const kit::markdown::Node& node : nodes) {
        if (node.isText()) {
            parts << (node.isHtml() ? QStringLiteral("html\"") : QStringLiteral("\"")) + node.characters() + QLatin1Char('"');
            continue;
        }
        QString part = node.tag();
        if (!node.attributes().isEmpty()) {
            QStringList attributes;
            for (const auto& attribute : node.attributes())
                attributes << attribute.first + QLatin1Char('=') + attribute.second;
            part += QLatin1Char('[') + attributes.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        if (!node.children().empty())
            part += QLatin1Char('(') + dumpTree(node.children()) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace velumo::test
