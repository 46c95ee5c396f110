#pragma once
// The parse tree of kit/markdown: element nodes (a tag, attributes in a fixed order, children) and text nodes
// (plain characters: escapes and character references already resolved, never HTML-encoded). A text node
// may instead hold a piece of inline raw HTML exactly as written (isHtml); such a node is never merged
// with plain text, so a reader that cares can tell the two apart, and one that does not reads its text.
//
// Nodes are plain values: copying a node copies its subtree. They hold no reference to the parser and may be
// moved between threads freely.

#include <QList>
#include <QPair>
#include <QString>
#include <vector>

namespace velumo::kit::markdown {

class Node;
using NodeList = std::vector<Node>;
using Attributes = QList<QPair<QString, QString>>;

class Node {
public:
    // A text node.
    static Node text(QString characters);
    // A text node holding inline raw HTML as written.
    static Node html(QString source);
    // An element node; `attributes` keep the order given.
    static Node element(QString tag, Attributes attributes = {}, NodeList children = {});

    bool isText() const { return m_tag.isEmpty(); }
    bool isElement() const { return !m_tag.isEmpty(); }
    // A text node of inline raw HTML.
    bool isHtml() const { return m_html; }

    // The element's tag; empty for a text node.
    const QString& tag() const { return m_tag; }
    // The characters of a text node; empty for an element.
    const QString& characters() const { return m_text; }
    QString& characters() { return m_text; }

    const Attributes& attributes() const { return m_attributes; }
    // The value of an attribute; a null QString when the element has none of that name.
    QString attribute(const QString& name) const;
    bool hasAttribute(const QString& name) const;
    void setAttribute(const QString& name, const QString& value);

    const NodeList& children() const { return m_children; }
    NodeList& children() { return m_children; }

    // The concatenated characters of this node and all its descendants.
    QString textContent() const;

private:
    QString m_tag;
    QString m_text;
    bool m_html = false;
    Attributes m_attributes;
    NodeList m_children;
};

// The concatenated text content of a node list.
QString textContent(const NodeList& nodes);

} // namespace velumo::kit::markdown
