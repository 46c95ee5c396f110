#pragma once
// Rich-text documents built in tests, and a short text of their blocks to compare against.

#include "kit/richtext/model/document.h"
#include "kit/richtext/model/editor_state.h"

#include <QStringList>
#include <memory>

namespace velumo::test {

// A block of `type` holding `delta`, with its other attributes.
inline kit::richtext::NodePtr block(const QString& type, const kit::richtext::Delta& delta, kit::richtext::Attributes attributes = {})
{
    attributes.set(QStringLiteral("delta"), delta.toValue());
    return kit::richtext::Node::create(type, attributes);
}

inline kit::richtext::NodePtr block(const QString& type, const QString& text, kit::richtext::Attributes attributes = {})
{
    return block(type, kit::richtext::Delta(text), std::move(attributes));
}

// An editor state over a document of these top-level blocks.
inline std::unique_ptr<kit::richtext::EditorState> stateOf(kit::richtext::NodeList nodes)
{
    return std::make_unique<kit::richtext::EditorState>(std::make_unique<kit::richtext::Document>(std::move(nodes)));
}

// "type:text" for each top-level block, with its attributes other than the text.
inline QStringList shape(const kit::richtext::EditorState& state)
{
    QStringList out;
    for (const kit::richtext::NodePtr& node : state.document().blocks()) {
        QString line = node->type() + QLatin1Char(':') + node->delta().plainText();
        for (const auto& [key, value] : node->attributes())
            if (key != QLatin1String("delta"))
                line += QLatin1Char(' ') + key + QLatin1Char('=') + value.debugText();
        out.append(line);
    }
    return out;
}

} // namespace velumo::test
