#pragma once
// Colour and size spans (<span style="color:#d9480f;font-size:1.5em">…</span>) and underline (<u>…</u>)
// as inline syntaxes of the Markdown parser, and the style tags of a parsed page.
//
// A span with a colour becomes an element tagged "color:#rrggbb" (or "#rgb", lower case, as written; a CSS
// colour name, such as "red", gives its six digits); with
// a size, one tagged "size:" and formatScale of the size; with both, the colour element holds the size
// element. A span with neither stays literal text. Contents are parsed with a nested inline parse. Pure;
// any thread. Nothing here throws.

#include "kit/markdown/markdown.h"

#include <QStringList>

namespace velumo {

class StyleSpanSyntax : public kit::markdown::InlineSyntax {
public:
    StyleSpanSyntax();
    bool onMatch(kit::markdown::InlineParser& parser, const QRegularExpressionMatch& match) const override;
};

class UnderlineSyntax : public kit::markdown::InlineSyntax {
public:
    UnderlineSyntax();
    bool onMatch(kit::markdown::InlineParser& parser, const QRegularExpressionMatch& match) const override;
};

// New syntax objects: StyleSpanSyntax, then UnderlineSyntax (both start at "<").
kit::markdown::InlineSyntaxList htmlInlineSyntaxes();

// A font scale as text: "2" for a whole number, else the shortest decimal that reads back as the same
// number ("1.5", "0.85"), as ECMAScript writes numbers ("Infinity" and "NaN" for the non-finite).
QString formatScale(double scale);

// The tags beginning with "color:" or "size:" of all elements at any depth (an element before its
// children), without repeats, in order of first appearance.
QStringList collectStyleTags(const kit::markdown::NodeList& nodes);

} // namespace velumo
