#pragma once
// Wiki links ("[[target|alias]]") and embeds ("![[target|alias]]") as inline syntaxes of the Markdown
// parser, the "velumo-embed:" URI that carries an embed's target, and the link targets of a page.
//
// A link becomes a `wikilink` element (attribute `target`, trimmed; one text child: the alias when not
// blank, else the target). An embed becomes an `img` element (`src` the embed URI, `alt` the alias or the
// target). Pure; any thread. Nothing here throws.

#include "kit/markdown/markdown.h"

#include <QStringList>

namespace velumo {

class WikiLinkSyntax : public kit::markdown::InlineSyntax {
public:
    WikiLinkSyntax();
    bool onMatch(kit::markdown::InlineParser& parser, const QRegularExpressionMatch& match) const override;
};

class WikiEmbedSyntax : public kit::markdown::InlineSyntax {
public:
    WikiEmbedSyntax();
    bool onMatch(kit::markdown::InlineParser& parser, const QRegularExpressionMatch& match) const override;
};

// New syntax objects: WikiEmbedSyntax ("!"), then WikiLinkSyntax ("[").
kit::markdown::InlineSyntaxList wikiInlineSyntaxes();

// "velumo-embed:" and the target percent-encoded as a URI path, dot segments removed.
QString embedUri(const QString& target);

// The target of an embed URI: its path, percent-decoded as UTF-8. Escapes that do not decode to UTF-8
// leave the path as written.
QString embedTarget(const QString& uri);

// Every wiki link target and embed target of a Markdown body (after the front matter), in document order,
// repeats included; none from code blocks, code spans or HTML blocks. An `img` whose source is a
// "velumo-embed:" URI written by hand counts too.
QStringList extractLinkTargets(const QString& body);

} // namespace velumo
