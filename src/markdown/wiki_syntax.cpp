/*
 * Parses wiki links and embeds, converts embed targets to URIs and back, and collects the targets
 * of a page. Both syntaxes share linkPattern and targetAndText; a link keeps its target as an
 * attribute, while an embed becomes an image whose source is made by embedUri. extractLinkTargets
 * parses the body with these syntaxes and walks the tree, using embedTarget to undo embedUri. The
 * two URI functions therefore have to change together.
 */
#include "markdown/wiki_syntax.h"

#include "kit/text/text.h"

namespace velumo {

using namespace kit::markdown;

namespace {

const QString kEmbedScheme = QStringLiteral("velumo-embed:");

// The ECMAScript \s set without its brackets, to stand inside a character class.
QString spaceChars()
{
    // Drops the first and last character, so this works only while kSpaceClass is a single
    // bracketed class.
    const QString space = QString::fromLatin1(kit::kSpaceClass);
    return space.mid(1, space.size() - 2);
}

// The target is the whole run up to "|", a backslash or "]" (none of which it may hold), with at least one
// character that is not white space; taking it possessively keeps a long target without "]]" from
// being retried at every split, which would cost the square of its length.
QString linkPattern()
{
    // Group 1 is the target and group 2 the alias. A backslash may stand before the "|", so "[[
    // Plan \| My plan ]]" captures " Plan " and " My plan ". "[[ ]]" fails the lookahead for a
    // character that is not white space, and "[[a\b]]" fails because only "|" may follow the
    // backslash.
    const QString target = QStringLiteral("[^\\[\\]\\n|\\\\]");
    const QString nonBlankTarget = QStringLiteral("[^\\[\\]\\n|\\\\") + spaceChars() + QStringLiteral("]");
    return QStringLiteral("\\[\\[((?=") + target + QStringLiteral("*?") + nonBlankTarget + QStringLiteral(")") + target
        + QStringLiteral("*+)(?:\\\\?\\|([^\\[\\]\\n]*+))?\\]\\]");
}

const QRegularExpression& wikiLinkPattern()
{
    thread_local const QRegularExpression pattern(linkPattern(), QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression& wikiEmbedPattern()
{
    thread_local const QRegularExpression pattern(QStringLiteral("!") + linkPattern(), QRegularExpression::MultilineOption);
    return pattern;
}

// Target and shown text of a link or embed match.
QPair<QString, QString> targetAndText(const QRegularExpressionMatch& match)
{
    // Without an alias group, or with a blank one as in "[[a| ]]", the trimmed alias is empty and
    // the target is shown.
    const QString target = kit::trimJs(match.captured(1));
    const QString alias = kit::trimJs(match.captured(2));
    return {target, alias.isEmpty() ? target : alias};
}

bool isPathChar(char16_t c)
{
    // RFC 3986 pchar without "%": unreserved, sub-delims, ":" and "@"; and "/" between segments.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || QStringView(u"-._~!$&'()*+,;=:@/").contains(QChar(c));
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// RFC 3986 section 5.2.4.
QString removeDotSegments(QString input)
{
    QString output;
    // Each turn shortens the input, so the loop ends. For "/a/b/../c" the output grows to "/a/b",
    // the "/../" step cuts it back to "/a" and leaves "/c", and the result is "/a/c".
    while (!input.isEmpty()) {
        if (input.startsWith(QLatin1String("../"))) {
            input.remove(0, 3);
        } else if (input.startsWith(QLatin1String("./"))) {
            input.remove(0, 2);
        } else if (input.startsWith(QLatin1String("/./"))) {
            input.remove(0, 2);
        } else if (input == QLatin1String("/.")) {
            input = QStringLiteral("/");
        } else if (input.startsWith(QLatin1String("/../")) || input == QLatin1String("/..")) {
            input = QStringLiteral("/") + input.mid(input == QLatin1String("/..") ? 3 : 4);
            // With no "/" in the output the index is -1, and the output is emptied: "a/../b" gives
            // "/b".
            output.truncate(std::max(0, static_cast<int>(output.lastIndexOf(QLatin1Char('/')))));
        } else if (input == QLatin1String(".") || input == QLatin1String("..")) {
            input.clear();
        } else {
            // A segment is taken together with its leading "/", so the search for the next one
            // starts after it.
            const int next = input.indexOf(QLatin1Char('/'), input.startsWith(QLatin1Char('/')) ? 1 : 0);
            const int length = next < 0 ? input.size() : next;
            output += input.left(length);
            input.remove(0, length);
        }
    }
    return output;
}

class TargetCollector {
public:
    void visit(const NodeList& nodes)
    {
        for (const Node& node : nodes) {
            if (node.isText())
                continue;
            if (node.tag() == QLatin1String("wikilink")) {
                // A link target is given as written and trimmed, but an embed target has been
                // through the URI: "[[./a b]]" gives "./a b", while "![[./a b]]" gives "a b".
                m_targets << node.attribute(QStringLiteral("target"));
            } else if (node.tag() == QLatin1String("img")) {
                const QString source = node.attribute(QStringLiteral("src"));
                // Ordinary Markdown images are img elements too; the scheme tells embeds apart.
                if (source.startsWith(kEmbedScheme))
                    m_targets << embedTarget(source);
            }
            visit(node.children());
        }
    }

    QStringList targets() const { return m_targets; }

private:
    QStringList m_targets;
};

} // namespace

WikiLinkSyntax::WikiLinkSyntax()
    : InlineSyntax(wikiLinkPattern(), QLatin1Char('['), QStringLiteral("]]"), Closing::onStartLine)
{
}

bool WikiLinkSyntax::onMatch(InlineParser& parser, const QRegularExpressionMatch& match) const
{
    const auto [target, text] = targetAndText(match);
    // The shown text is one text node and is not parsed again, so asterisks in an alias stay
    // visible.
    parser.addNode(Node::element(QStringLiteral("wikilink"), {{QStringLiteral("target"), target}}, {Node::text(text)}));
    return true;
}

WikiEmbedSyntax::WikiEmbedSyntax()
    : InlineSyntax(wikiEmbedPattern(), QLatin1Char('!'), QStringLiteral("]]"), Closing::onStartLine)
{
}

bool WikiEmbedSyntax::onMatch(InlineParser& parser, const QRegularExpressionMatch& match) const
{
    const auto [target, text] = targetAndText(match);
    parser.addNode(Node::element(QStringLiteral("img"),
                                 {{QStringLiteral("src"), embedUri(target)}, {QStringLiteral("alt"), text}}));
    return true;
}

InlineSyntaxList wikiInlineSyntaxes()
{
    return {std::make_shared<WikiEmbedSyntax>(), std::make_shared<WikiLinkSyntax>()};
}

QString embedUri(const QString& target)
{
    QString path;
    const int n = target.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = target.at(i);
        if (isPathChar(c.unicode())) {
            // "?" and "#" are not path characters and get escaped below; otherwise embedTarget
            // would take them for the start of a query or fragment and cut the target there.
            path += c;
        } else if (c == QLatin1Char('%') && i + 2 < n && isHexDigit(target.at(i + 1)) && isHexDigit(target.at(i + 2))) {
            // An escape already in the target is kept, not escaped twice: "a%20b" stays as it is
            // and later decodes to "a b", while "100%" becomes "100%25".
            path += c;
        } else {
            // A surrogate pair is encoded as one character, since its halves have no UTF-8 form of
            // their own. A space gives "%20" and "é" gives "%C3%A9".
            const int length = c.isHighSurrogate() && i + 1 < n && target.at(i + 1).isLowSurrogate() ? 2 : 1;
            for (const char byte : target.mid(i, length).toUtf8())
                path += QStringLiteral("%%1").arg(static_cast<uchar>(byte), 2, 16, QLatin1Char('0')).toUpper();
            i += length - 1;
        }
    }
    return kEmbedScheme + removeDotSegments(path);
}

QString embedTarget(const QString& uri)
{
    // The path: after the scheme, up to a query or fragment.
    int start = 0;
    const int colon = uri.indexOf(QLatin1Char(':'));
    // The colon ends a scheme only when no "/" comes before it; in "a/b:c" it belongs to the path.
    if (colon > 0 && !uri.left(colon).contains(QLatin1Char('/')))
        start = colon + 1;
    int end = uri.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const int at = uri.indexOf(stop, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    const QString path = uri.mid(start, end - start);
    if (!path.contains(QLatin1Char('%')))
        return path;
    QByteArray bytes;
    for (int i = 0; i < path.size(); ++i) {
        // A "%" without two hexadecimal digits after it is taken literally. Bytes are gathered
        // first and decoded together, because one character may span several escapes.
        if (path.at(i) == QLatin1Char('%') && i + 2 < path.size() && isHexDigit(path.at(i + 1)) && isHexDigit(path.at(i + 2))) {
            bytes += static_cast<char>(path.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            bytes += path.mid(i, 1).toUtf8();
        }
    }
    // One bad sequence leaves the whole path undecoded: "a%20%FF" comes back unchanged.
    const auto decoded = kit::decodeUtf8Strict(bytes);
    return decoded ? *decoded : path;
}

QStringList extractLinkTargets(const QString& body)
{
    // Split at LF, CR or CRLF: a CR left at line ends would keep code fences of CRLF pages from closing.
    const Document document(wikiInlineSyntaxes());
    TargetCollector collector;
    collector.visit(document.parseLines(splitLines(body)));
    return collector.targets();
}

} // namespace velumo
