/*
 * Turns one page into a complete HTML document, its body HTML and plain text. exportPage parses a
 * Markdown page once and walks the node list twice: HtmlOut writes a fixed set of tags and asks
 * the image reader for bytes, PlainOut writes the same nodes as text and does not use the reader.
 * Any other page is escaped into one pre block without parsing. Both writers append to their own
 * m_out in document order; PlainOut starts nested writers for quotes and sublists, whose text has
 * to be trimmed or prefixed separately. At the end document() puts the style sheet and head around
 * the body.
 */
#include "markdown/page_export.h"

#include "kit/markdown/markdown.h"
#include "kit/text/text.h"
#include "markdown/front_matter.h"
#include "markdown/style_syntax.h"
#include "markdown/wiki_syntax.h"

#include <QRegularExpression>
#include <QSet>

namespace velumo {

using namespace kit::markdown;

namespace {

// Must stay in lower case, since image() compares it with the lower-cased result of uriScheme.
const QString kEmbedScheme = QStringLiteral("velumo-embed");

// The print style sheet of the exported document.
const QString kPrintStyle = QStringLiteral("@page { margin: %1mm %2mm; }\n").arg(kPrintMarginVerticalMm).arg(kPrintMarginHorizontalMm) + QStringLiteral(
    "html { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
    "body { font-family: -apple-system, \"PingFang SC\", \"Hiragino Sans GB\", \"Microsoft YaHei\", \"Segoe UI\", sans-serif;\n"
    "  font-size: 11pt; line-height: 1.7; color: #222; margin: 0; word-wrap: break-word; }\n"
    "h1, h2, h3, h4, h5, h6 { line-height: 1.35; margin: 1.2em 0 0.5em; break-after: avoid; }\n"
    "h1 { font-size: 1.8em; } h2 { font-size: 1.45em; } h3 { font-size: 1.2em; } h4, h5, h6 { font-size: 1em; }\n"
    "h1.title, body > h1:first-child { margin-top: 0; }\n"
    "p, ul, ol, blockquote, pre, table { margin: 0 0 0.8em; }\n"
    "a { color: #2b5797; text-decoration: none; }\n"
    ".wikilink { color: #2b5797; }\n"
    "blockquote { border-left: 3px solid #d0ccc2; padding-left: 12px; color: #555; margin-left: 0; }\n"
    "code, pre { font-family: \"SF Mono\", Menlo, Consolas, \"Courier New\", monospace; font-size: 0.9em; }\n"
    "code { background: #f3f1ec; padding: 1px 4px; border-radius: 3px; }\n"
    "pre { background: #f6f4ef; padding: 10px 12px; border-radius: 4px; white-space: pre-wrap; break-inside: avoid; }\n"
    "pre code { background: none; padding: 0; }\n"
    "pre.plain { background: none; padding: 0; }\n"
    "img { max-width: 100%; break-inside: avoid; }\n"
    "table { border-collapse: collapse; }\n"
    "th, td { border: 1px solid #d0ccc2; padding: 4px 8px; }\n"
    "th { background: #f3f1ec; }\n"
    "hr { border: none; border-top: 1px solid #d0ccc2; margin: 1.2em 0; }\n"
    "li.task-list-item { list-style: none; }\n"
    "ul.contains-task-list { padding-left: 1.2em; }\n"
    "li > input[type=checkbox] { margin: 0 6px 0 0; }\n"
    ".missing { color: #999; }\n");

// Works in a single pass, so the "&" of an inserted entity is not escaped again: "R&D" gives
// "R&amp;D". Quotes are kept, so the result suits text between tags but not an attribute value.
QString escapeText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The quotes are replaced after escapeText, which would otherwise escape the "&" of each inserted
// entity once more. Single quotes stay, so the result belongs between double quotes only.
QString escapeAttribute(const QString& value)
{
    return escapeText(value).replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// The lower-cased scheme of a URI, or an empty text when `uri` has none.
QString uriScheme(const QString& uri)
{
    // Without a match captured(1) is empty. "MailTo:x" gives "mailto", while "img/a:b.png" has no
    // scheme because the "/" comes before the colon.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    return scheme.match(uri).captured(1).toLower();
}

// A relative path or a "#section" address has an empty scheme and fails too. element() then leaves
// out the href but still writes the link and its text.
bool isSafeHref(const QString& href)
{
    const QString scheme = uriScheme(href);
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

// Admits one declaration with exactly one space after the colon, with or without the final ";".
// Anything before or after it rejects the whole value. The pattern ends in "\z" because "$" would
// also match ahead of a final line break.
bool isAlignStyle(const QString& style)
{
    static const QRegularExpression align(QStringLiteral("^text-align: (left|right|center);?\\z"));
    return align.match(style).hasMatch();
}

// Takes three or six digits in lower case: "#a0c" and "#aa00cc" pass, "#A0C" and "#aa00c" do not.
bool isHexColor(const QString& color)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-f]{3}([0-9a-f]{3})?\\z"));
    return hex.match(color).hasMatch();
}

// The media type of an image named `name`, by its extension; empty when it is not one we inline.
QString imageMediaType(const QString& name)
{
    // The part after the last "." is looked up in lower case, so "photo.JPG" gives "image/jpeg".
    // For an extension outside the table value() returns an empty string, which makes image()
    // write its placeholder.
    static const QHash<QString, QString> types = {
        {QStringLiteral("png"), QStringLiteral("image/png")},   {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")}, {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},   {QStringLiteral("heic"), QStringLiteral("image/heic")},
    };
    return types.value(name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower());
}

// element() writes these names into the markup unescaped. A new tag without content also has to be
// added to isVoidTag, and one that should end its line to endsWithLineBreak.
const QSet<QString>& allowedTags()
{
    static const QSet<QString> tags = {
        QStringLiteral("p"),     QStringLiteral("h1"),    QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),    QStringLiteral("h5"),    QStringLiteral("h6"),         QStringLiteral("ul"),
        QStringLiteral("ol"),    QStringLiteral("li"),    QStringLiteral("blockquote"), QStringLiteral("pre"),
        QStringLiteral("code"),  QStringLiteral("em"),    QStringLiteral("strong"),     QStringLiteral("del"),
        QStringLiteral("a"),     QStringLiteral("hr"),    QStringLiteral("br"),         QStringLiteral("table"),
        QStringLiteral("thead"), QStringLiteral("tbody"), QStringLiteral("tr"),         QStringLiteral("th"),
        QStringLiteral("td"),    QStringLiteral("input"), QStringLiteral("sup"),        QStringLiteral("section"),
        QStringLiteral("u"),
    };
    return tags;
}

// href and style must also pass a check of their value in element(). The other names are written
// with whatever value the node has, merely escaped, so a new name whose value can load or run
// something needs a check of its own.
const QSet<QString>& allowedAttributes()
{
    static const QSet<QString> names = {
        QStringLiteral("href"), QStringLiteral("id"),   QStringLiteral("class"),   QStringLiteral("start"),
        QStringLiteral("align"), QStringLiteral("style"), QStringLiteral("type"), QStringLiteral("checked"),
        QStringLiteral("disabled"),
    };
    return names;
}

// element() stops after the start tag of these, so they get neither children nor an end tag.
bool isVoidTag(const QString& tag)
{
    return tag == QLatin1String("hr") || tag == QLatin1String("br") || tag == QLatin1String("input");
}

// The test for "h" stands for h1 to h6. The other allowed tag with that first letter, hr, is void
// and has left element() before this is asked.
bool endsWithLineBreak(const QString& tag)
{
    return tag == QLatin1String("p") || tag == QLatin1String("li") || tag == QLatin1String("tr")
        || tag == QLatin1String("pre") || tag == QLatin1String("blockquote") || tag.startsWith(QLatin1Char('h'));
}

// Writes parse nodes as HTML restricted to the allowed tags and attributes, images inlined.
class HtmlOut {
public:
    // Only a reference is kept, so the reader must outlive this object.
    explicit HtmlOut(const ImageReader& reader) : m_reader(reader) {}

    void nodes(const NodeList& list)
    {
        for (const Node& node : list)
            this->node(node);
    }

    const QString& output() const { return m_out; }

private:
    // Chooses the markup by tag and recurses through nodes() for the content. An unknown tag, or a
    // colour or size whose value fails its check, loses its own markup while its children are
    // still written, so the page's words are kept.
    void node(const Node& node)
    {
        if (node.isText()) {
            m_out += escapeText(node.characters());
            return;
        }
        const QString& tag = node.tag();
        if (tag == QLatin1String("wikilink")) {
            m_out += QLatin1String("<span class=\"wikilink\">");
            nodes(node.children());
            m_out += QLatin1String("</span>");
        } else if (tag.startsWith(QLatin1String("color:"))) {
            // The value is part of the tag name, after the six characters of "color:". It is
            // checked because it goes into a style attribute, where a text like "red;margin:9em"
            // would add a second declaration that escaping does not stop.
            const QString color = tag.mid(6);
            if (isHexColor(color))
                wrap(QStringLiteral("color:") + color, node.children());
            else
                nodes(node.children());
        } else if (tag.startsWith(QLatin1String("size:"))) {
            bool isNumber = false;
            // The number is parsed and then written anew by formatScale, so the text of the tag
            // itself does not reach the style attribute. "size:big" fails here and yields only the
            // children.
            const double scale = tag.mid(5).toDouble(&isNumber);
            if (isNumber)
                wrap(QStringLiteral("font-size:") + formatScale(scale) + QStringLiteral("em"), node.children());
            else
                nodes(node.children());
        } else if (tag == QLatin1String("img")) {
            image(node);
        } else if (allowedTags().contains(tag)) {
            element(node);
        } else {
            nodes(node.children());
        }
    }

    void wrap(const QString& style, const NodeList& children)
    {
        m_out += QLatin1String("<span style=\"") + escapeAttribute(style) + QLatin1String("\">");
        nodes(children);
        m_out += QLatin1String("</span>");
    }

    void element(const Node& node)
    {
        const QString& tag = node.tag();
        m_out += QLatin1Char('<') + tag;
        for (const auto& [name, value] : node.attributes()) {
            if (!allowedAttributes().contains(name))
                continue;
            if (name == QLatin1String("href") && !isSafeHref(value))
                continue;
            if (name == QLatin1String("style") && !isAlignStyle(value))
                continue;
            m_out += QLatin1Char(' ') + name + QLatin1String("=\"") + escapeAttribute(value) + QLatin1Char('"');
        }
        m_out += QLatin1Char('>');
        if (isVoidTag(tag))
            return;
        nodes(node.children());
        m_out += QLatin1String("</") + tag + QLatin1Char('>');
        if (endsWithLineBreak(tag))
            m_out += QLatin1Char('\n');
    }

    // Writes either an inlined picture or a bracketed placeholder. The reader is asked only when
    // the source has no scheme or the embed scheme, so an https picture is not fetched and ends as
    // a placeholder. So does one for which the reader gives nothing, one above the size limit and
    // one with an extension outside the table.
    void image(const Node& node)
    {
        const QString source = node.attribute(QStringLiteral("src"));
        const QString alt = node.attribute(QStringLiteral("alt"));
        const QString scheme = uriScheme(source);
        const bool isEmbed = scheme == kEmbedScheme;
        std::optional<QByteArray> bytes;
        if (scheme.isEmpty() || isEmbed) {
            bytes = m_reader(source);
            // Readers cap their reads; a larger answer is not inlined either.
            if (bytes && bytes->size() > kMaxExportImageBytes)
                bytes.reset();
        }
        // For an embed the extension is taken from what embedTarget returns, whereas the reader
        // above gets the whole source including its scheme.
        const QString mediaType = imageMediaType(isEmbed ? embedTarget(source) : source);
        if (bytes && !mediaType.isEmpty()) {
            // Base64 makes 4 characters of every 3 bytes, so an image at the limit of 52,428,800
            // bytes adds about 70 million characters to the output.
            m_out += QLatin1String("<img src=\"data:") + mediaType + QLatin1String(";base64,")
                + QString::fromLatin1(bytes->toBase64()) + QLatin1String("\" alt=\"") + escapeAttribute(alt)
                + QLatin1String("\">");
        } else {
            m_out += QLatin1String("<span class=\"missing\">[") + escapeText(alt.isEmpty() ? source : alt)
                + QLatin1String("]</span>");
        }
    }

    const ImageReader& m_reader;
    QString m_out;
};

// Only the end is trimmed, so the indentation of the first line of a code block or sublist
// survives.
QString trimRightJs(const QString& text)
{
    int end = text.size();
    while (end > 0 && kit::isJsSpace(text.at(end - 1).unicode()))
        --end;
    return text.left(end);
}

bool isList(const Node& node)
{
    return node.isElement() && (node.tag() == QLatin1String("ul") || node.tag() == QLatin1String("ol"));
}

// Writes parse nodes as plain text: list markers, "> " before quoted lines, tab-separated table cells.
class PlainOut {
public:
    // Call it once per object: blocks() appends to m_out, which is not cleared, so a second call
    // would repeat the earlier text.
    QString render(const NodeList& nodes)
    {
        static const QRegularExpression blanksBeforeLineBreak(QStringLiteral("[ \\t]+\\n"));
        static const QRegularExpression manyLineBreaks(QStringLiteral("\\n{3,}"));
        blocks(nodes, QString());
        QString text = m_out;
        // Has to run before the next replacement, because a line holding only blanks would
        // interrupt a run of line breaks. "a\n  \n\nb" first becomes "a\n\n\nb" and then "a\n\nb".
        text.replace(blanksBeforeLineBreak, QStringLiteral("\n"));
        text.replace(manyLineBreaks, QStringLiteral("\n\n"));
        return kit::trimBlank(text);
    }

    // Most blocks end with an empty line, and render() folds the surplus breaks afterwards. Text
    // standing directly between blocks is added without indent or line break.
    void blocks(const NodeList& nodes, const QString& indent)
    {
        for (const Node& node : nodes) {
            if (!node.isElement()) {
                m_out += inlineText(node);
                continue;
            }
            const QString& tag = node.tag();
            if (isList(node)) {
                list(node, indent);
            } else if (tag == QLatin1String("pre")) {
                m_out += trimRightJs(textContent(node.children())) + QLatin1String("\n\n");
            } else if (tag == QLatin1String("blockquote")) {
                // A writer of its own collects the quote, so that it can be trimmed and every line
                // in it prefixed, those of lists included. It starts with an empty indent because
                // the indent is added below, ahead of the marker. A quote within a quote comes out
                // as "> > ".
                PlainOut quoted;
                quoted.blocks(node.children(), QString());
                QStringList lines = kit::trimBlank(quoted.m_out).split(QLatin1Char('\n'));
                for (QString& line : lines)
                    line.prepend(indent + QLatin1String("> "));
                m_out += lines.join(QLatin1Char('\n')) + QLatin1String("\n\n");
            } else if (tag == QLatin1String("hr")) {
                m_out += indent + QString(4, QChar(0x2014)) + QLatin1String("\n\n");
            } else if (tag == QLatin1String("table")) {
                table(node, indent);
            } else if (tag == QLatin1String("section")) {
                blocks(node.children(), indent);
            } else {
                m_out += indent + inlineText(node) + QLatin1String("\n\n");
            }
        }
    }

private:
    void list(const Node& list, const QString& indent)
    {
        const bool ordered = list.tag() == QLatin1String("ol");
        bool isNumber = false;
        // A start of "3" numbers the items 3, 4 and so on; where toInt finds no number, counting
        // begins at 1.
        int counter = list.attribute(QStringLiteral("start")).toInt(&isNumber);
        if (!isNumber)
            counter = 1;
        for (const Node& item : list.children()) {
            // Text between the items must neither get a marker nor advance the counter.
            if (!item.isElement())
                continue;
            m_out += indent + (ordered ? QString::number(counter++) + QLatin1String(". ") : QStringLiteral("\u2022 "));
            listItem(item, indent + QLatin1String("  "));
        }
        // Leaves an empty line after the list. For a sublist listItem() trims it away again, so
        // the outer list continues without a gap.
        m_out += QLatin1Char('\n');
    }

    // Continues the line on which list() has just written the marker; `indent` is already two
    // spaces deeper than that marker. An item "a" with a sublist holding "b" gives "• a", a line
    // break, then "  • b" and one line break.
    void listItem(const Node& item, const QString& indent)
    {
        const NodeList& children = item.children();
        for (size_t i = 0; i < children.size(); ++i) {
            const Node& child = children[i];
            if (isList(child)) {
                if (!m_out.endsWith(QLatin1Char('\n')))
                    m_out += QLatin1Char('\n');
                PlainOut nested;
                nested.blocks({child}, indent);
                m_out += trimRightJs(nested.m_out) + QLatin1Char('\n');
            } else if (child.isElement() && child.tag() == QLatin1String("p")) {
                // The first paragraph stands beside the marker; later ones begin their own line
                // and need the indent.
                m_out += (i > 0 ? indent : QString()) + inlineText(child) + QLatin1Char('\n');
            } else {
                m_out += inlineText(child);
                // Inline pieces share one line, so only the last child ends it. A sublist that
                // follows them adds the break itself.
                if (i + 1 == children.size())
                    m_out += QLatin1Char('\n');
            }
        }
    }

    // Looks for rows two levels down, inside sections such as thead and tbody. Header and body
    // rows follow each other directly, and the empty line comes after the whole table.
    void table(const Node& table, const QString& indent)
    {
        for (const Node& section : table.children()) {
            if (!section.isElement())
                continue;
            for (const Node& row : section.children()) {
                if (!row.isElement())
                    continue;
                QStringList cells;
                for (const Node& cell : row.children())
                    cells << inlineText(cell);
                m_out += indent + cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
            }
        }
        m_out += QLatin1Char('\n');
    }

    // Flattens a node and everything below it to text, without escaping or indent. An image
    // without alternative text gives nothing here, whereas HtmlOut shows its source.
    static QString inlineText(const Node& node)
    {
        if (node.isText())
            return node.characters();
        const QString& tag = node.tag();
        if (tag == QLatin1String("img")) {
            const QString alt = node.attribute(QStringLiteral("alt"));
            return alt.isEmpty() ? QString() : QLatin1Char('[') + alt + QLatin1Char(']');
        }
        if (tag == QLatin1String("br"))
            return QStringLiteral("\n");
        if (tag == QLatin1String("input"))
            return node.attribute(QStringLiteral("checked")) == QLatin1String("true") ? QStringLiteral("\u2611 ")
                                                                                       : QStringLiteral("\u2610 ");
        QString text;
        for (const Node& child : node.children())
            text += inlineText(child);
        return text;
    }

    QString m_out;
};

// `body` must already be HTML, as only the title is escaped here. The policy needs 'unsafe-inline'
// for the style element and the style attributes written by wrap(), and "img-src data:" for the
// pictures from image().
QString document(const QString& title, const QString& body)
{
    return QLatin1String("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
                         "style-src 'unsafe-inline'; font-src data:\">\n<title>")
        + escapeText(title) + QLatin1String("</title>\n<style>") + kPrintStyle
        + QLatin1String("</style>\n</head><body>\n") + body + QLatin1String("\n</body></html>\n");
}

// The first element decides and text before it is skipped. With no element at all the answer is
// false, so exportPage adds the title.
bool beginsWithTitle(const NodeList& nodes)
{
    for (const Node& node : nodes) {
        if (node.isElement())
            return node.tag() == QLatin1String("h1");
    }
    return false;
}

} // namespace

ExportedPage exportPage(const ImageReader& reader, bool markdown, const QString& text, const QString& title)
{
    if (!markdown) {
        const QString body = QLatin1String("<pre class=\"plain\">") + escapeText(text) + QLatin1String("</pre>");
        return {title, document(title, body), body, text};
    }
    InlineSyntaxList syntaxes = htmlInlineSyntaxes();
    for (auto& syntax : wikiInlineSyntaxes())
        syntaxes.push_back(std::move(syntax));
    // Both outputs come from this one parse, so the HTML and the plain text show the same
    // structure.
    const NodeList nodes = Document(std::move(syntaxes)).parseLines(splitLines(splitFrontmatter(text).body));

    HtmlOut html(reader);
    html.nodes(nodes);
    const QString body = html.output();
    const QString heading = beginsWithTitle(nodes)
        ? QString()
        : QLatin1String("<h1 class=\"title\">") + escapeText(title) + QLatin1String("</h1>\n");
    // The added heading goes into the full document only; the body HTML and the plain text do
    // without it.
    return {title, document(title, heading + body), body, PlainOut().render(nodes)};
}

} // namespace velumo
