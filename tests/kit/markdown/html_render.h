/*
 * Walks the tree depth first and appends tags, attributes and escaped text to one string. Where
 * the tree holds details that cmark-gfm writes differently or not at all, such as column
 * alignment, list markers and task boxes, render adjusts or drops them. normalizeHtml then removes
 * line breaks next to tags, and has to be applied to both sides of a comparison.
 */
#pragma once
// Renders a parse tree as HTML the way cmark-gfm writes it, so that the oracle's output can be compared.

#include "kit/markdown/node.h"

#include <QRegularExpression>

namespace velumo::test {

using kit::markdown::Node;
using kit::markdown::NodeList;

namespace detail {

inline QString escape(const QString& text)
{
    QString out = text;
    // The ampersand goes first; replaced later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

inline void render(const Node& node, QString& out)
{
    if (node.isText()) {
        out += escape(node.characters());
        return;
    }
    const QString& tag = node.tag();
    out += QLatin1Char('<') + tag;
    for (const auto& attribute : node.attributes()) {
        if (attribute.first == QLatin1String("style")) {
            // Turns the style into an align attribute: "text-align: center;" is cut after its
            // first space to "center;" and loses the semicolon.
            const QString align = attribute.second.section(QLatin1Char(' '), 1).chopped(1);
            out += QStringLiteral(" align=\"%1\"").arg(align);
        } else if (tag == QLatin1String("input") && attribute.first == QLatin1String("checked")) {
            out += QStringLiteral(" checked=\"\"");
        } else if (tag == QLatin1String("ul") || tag == QLatin1String("ol") || tag == QLatin1String("li")) {
            // On lists and items the class and the marker exist only in the tree, while others
            // such as start are written.
            if (attribute.first != QLatin1String("class") && attribute.first != QLatin1String("data-marker"))
                out += QStringLiteral(" %1=\"%2\"").arg(attribute.first, escape(attribute.second));
        } else {
            out += QStringLiteral(" %1=\"%2\"").arg(attribute.first, escape(attribute.second));
        }
    }
    if (tag == QLatin1String("hr") || tag == QLatin1String("br") || tag == QLatin1String("img")
        || tag == QLatin1String("input")) {
        if (tag == QLatin1String("input"))
            out += QStringLiteral(" disabled=\"\"");
        out += QStringLiteral(" />");
        // Stands for the space between a task box and its text, which the tree does not keep.
        if (tag == QLatin1String("input"))
            out += QLatin1Char(' ');
        return;
    }
    out += QLatin1Char('>');
    for (const Node& child : node.children())
        render(child, out);
    out += QStringLiteral("</") + tag + QLatin1Char('>');
}

} // namespace detail

inline QString renderHtml(const NodeList& nodes)
{
    QString out;
    for (const Node& node : nodes)
        detail::render(node, out);
    return out;
}

// Line breaks inside text stay, as they are content: "<p>a\nb</p>\n<hr />\n" becomes
// "<p>a\nb</p><hr />".
inline QString normalizeHtml(QString html)
{
    static const QRegularExpression afterTag(QStringLiteral(">\\n+"));
    static const QRegularExpression beforeTag(QStringLiteral("\\n+<"));
    html.replace(afterTag, QStringLiteral(">"));
    html.replace(beforeTag, QStringLiteral("<"));
    return html.trimmed();
}

} // namespace velumo::test
