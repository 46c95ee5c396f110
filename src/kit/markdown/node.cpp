/*
 * Builds the nodes of the parse tree, reads and sets their attributes and gathers their text. An
 * empty tag is what makes a node a text node, so an element needs a non-empty one.
 */
#include "kit/markdown/node.h"

namespace velumo::kit::markdown {

namespace {

void appendText(const Node& node, QString& out)
{
    // HTML nodes have no tag either, so their source is included as written. Attributes add
    // nothing, so an image's alt text is left out.
    if (node.isText()) {
        out += node.characters();
        return;
    }
    for (const Node& child : node.children())
        appendText(child, out);
}

} // namespace

Node Node::text(QString characters)
{
    Node node;
    node.m_text = std::move(characters);
    return node;
}

Node Node::html(QString source)
{
    Node node;
    node.m_text = std::move(source);
    node.m_html = true;
    return node;
}

Node Node::element(QString tag, Attributes attributes, NodeList children)
{
    Node node;
    node.m_tag = std::move(tag);
    node.m_attributes = std::move(attributes);
    node.m_children = std::move(children);
    return node;
}

QString Node::attribute(const QString& name) const
{
    for (const auto& attribute : m_attributes)
        if (attribute.first == name)
            return attribute.second;
    // Use hasAttribute to tell a missing attribute from an empty value.
    return QString();
}

bool Node::hasAttribute(const QString& name) const
{
    for (const auto& attribute : m_attributes)
        if (attribute.first == name)
            return true;
    return false;
}

// Changes the first attribute of that name in its place; a new name goes to the end.
void Node::setAttribute(const QString& name, const QString& value)
{
    for (auto& attribute : m_attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    m_attributes.append({name, value});
}

QString Node::textContent() const
{
    QString out;
    appendText(*this, out);
    return out;
}

QString textContent(const NodeList& nodes)
{
    QString out;
    for (const Node& node : nodes)
        appendText(node, out);
    return out;
}

} // namespace velumo::kit::markdown
