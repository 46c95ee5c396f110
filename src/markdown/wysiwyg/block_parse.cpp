// Reading one top-level source block into blocks (parseBlock).

#include "markdown/wysiwyg/blocks.h"

#include "kit/text/text.h"
#include "markdown/wysiwyg/blocks_p.h"
#include "markdown/wiki_syntax.h"

#include <QRegularExpression>

namespace velumo {

namespace {

using kit::markdown::Node;
using kit::markdown::NodeList;

const QString kP = QStringLiteral("p");
const QString kImg = QStringLiteral("img");

// Constructs that need the whole page to resolve: reference-style links, footnote references and link
// reference definitions.
const QRegularExpression& needsDocument()
{
    thread_local const QRegularExpression pattern(
        QStringLiteral("\\]\\[[^\\]]*\\]|\\[\\^[^\\]]+\\]|^\\[[^\\]]+\\]:%1").arg(QLatin1String(kit::kSpaceClass)),
        QRegularExpression::MultilineOption);
    return pattern;
}

// Blanks out the parts of a source block in which brackets are not link syntax: fenced code, code spans,
// escaped characters and wiki links (whose syntax runs before links). What stays is where a reference could stand, so that
// "a[i][j]" in code, or a wiki link right before a link, does not keep a block from being modelled.
QString referenceCandidates(const QString& source)
{
    thread_local const QRegularExpression wiki(QStringLiteral("!?\\[\\[[^\\[\\]\\n]+\\]\\]"));
    QStringList lines = source.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString run = fenceRun(lines[i]);
        if (run.isEmpty())
            continue;
        int j = i;
        do {
            lines[j].fill(QLatin1Char(' '));
            ++j;
        } while (j < lines.size() && !closesFence(lines[j], run));
        if (j < lines.size())
            lines[j].fill(QLatin1Char(' '));
        i = j;
    }
    QString text = lines.join(QLatin1Char('\n'));
    // Code spans: a backtick run up to the next run of the same length. Outside them, a character after a
    // backslash is literal (and so is a backtick).
    const int n = int(text.size());
    const auto runEnd = [&](int start) {
        while (start < n && text.at(start) == QLatin1Char('`'))
            ++start;
        return start;
    };
    for (int i = 0; i < n;) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < n && text.at(i + 1) != QLatin1Char('\n')) {
            text[i] = QLatin1Char(' ');
            text[i + 1] = QLatin1Char(' ');
            i += 2;
            continue;
        }
        if (text.at(i) != QLatin1Char('`')) {
            ++i;
            continue;
        }
        const int end = runEnd(i);
        const int length = end - i;
        int close = int(text.indexOf(QLatin1Char('`'), end));
        while (close >= 0 && runEnd(close) - close != length)
            close = int(text.indexOf(QLatin1Char('`'), runEnd(close)));
        if (close < 0) {
            i = end;
            continue;
        }
        for (int k = end; k < close; ++k) {
            if (text.at(k) != QLatin1Char('\n'))
                text[k] = QLatin1Char(' ');
        }
        i = close + length;
    }
    auto it = wiki.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        for (int k = int(match.capturedStart()); k < match.capturedEnd(); ++k)
            text[k] = QLatin1Char(' ');
    }
    return text;
}

QString attributeOr(const Node& node, const QString& name, const QString& fallback = QString())
{
    const QString value = node.attribute(name);
    return value.isNull() ? fallback : value;
}

QString imageSource(const Node& image)
{
    const QString src = attributeOr(image, QStringLiteral("src"), QString());
    if (src.startsWith(QLatin1String("velumo-embed:"))) {
        const QString target = embedTarget(src);
        const QString alt = attributeOr(image, QStringLiteral("alt"));
        if (!alt.isEmpty() && alt != target)
            return QStringLiteral("[[") + target + QLatin1Char('|') + alt + QStringLiteral("]]");
        return QStringLiteral("[[") + target + QStringLiteral("]]");
    }
    return decodePercent(src);
}

void readInline(const NodeList& nodes, const Span& style, Spans& out);

void readInlineNode(const Node& node, const Span& style, Spans& out)
{
    if (node.isText()) {
        // The parser has resolved escapes and character references once already. Inline raw HTML is kept
        // as written and written back so.
        Span span = style;
        span.text = node.characters();
        span.rawMarkdown = node.isHtml();
        out.append(span);
        return;
    }
    const QString& tag = node.tag();
    Span inner = style;
    if (tag == QLatin1String("strong")) {
        inner.bold = true;
    } else if (tag == QLatin1String("em")) {
        inner.italic = true;
    } else if (tag == QLatin1String("del")) {
        inner.strike = true;
    } else if (tag == QLatin1String("u")) {
        inner.underline = true;
    } else if (tag.startsWith(QLatin1String("color:"))) {
        inner.color = tag.mid(6);
    } else if (tag.startsWith(QLatin1String("size:"))) {
        bool ok = false;
        const double scale = tag.mid(5).toDouble(&ok);
        if (ok)
            inner.size = scale;
    } else if (tag == QLatin1String("a")) {
        if (node.hasAttribute(QStringLiteral("href")))
            inner.href = node.attribute(QStringLiteral("href"));
    } else {
        Span span = style;
        if (tag == QLatin1String("code")) {
            span.text = node.textContent();
            span.code = true;
        } else if (tag == QLatin1String("wikilink")) {
            span.text = node.textContent();
            if (node.hasAttribute(QStringLiteral("target")))
                span.wikiTarget = node.attribute(QStringLiteral("target"));
        } else if (tag == QLatin1String("br")) {
            span.text = QString(QChar(0x2028));
        } else if (tag == kImg) {
            const QString source = imageSource(node);
            span.rawMarkdown = true;
            span.text = markdownImage(source, attributeOr(node, QStringLiteral("alt")));
        } else {
            span.text = node.textContent();
        }
        out.append(span);
        return;
    }
    readInline(node.children(), inner, out);
}

void readInline(const NodeList& nodes, const Span& style, Spans& out)
{
    for (const Node& node : nodes)
        readInlineNode(node, style, out);
}

Spans spansOf(const NodeList& nodes)
{
    Spans spans;
    readInline(nodes, Span(), spans);
    return normalize(spans);
}

bool isImageOnly(const NodeList& line)
{
    const Node* only = nullptr;
    for (const Node& node : line) {
        if (node.isText() && kit::trimBlank(node.characters()).isEmpty())
            continue;
        if (only)
            return false;
        only = &node;
    }
    return only && only->isElement() && only->tag() == kImg;
}

const Node& imageOf(const NodeList& line)
{
    for (const Node& node : line) {
        if (node.isElement())
            return node;
    }
    return line.front();
}

// A paragraph, with the images that stand alone on a line lifted out as image blocks.
void readParagraph(const NodeList& children, Blocks& out)
{
    std::vector<NodeList> lines(1);
    for (const Node& node : children) {
        if (node.isText() && node.characters().contains(QLatin1Char('\n'))) {
            const QStringList pieces = node.characters().split(QLatin1Char('\n'));
            for (int i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    lines.emplace_back();
                if (!pieces[i].isEmpty())
                    lines.back().push_back(Node::text(pieces[i]));
            }
        } else {
            lines.back().push_back(node);
        }
    }
    bool anyImageLine = false;
    for (const NodeList& line : lines)
        anyImageLine = anyImageLine || isImageOnly(line);
    if (!anyImageLine) {
        out.append(Paragraph{spansOf(children)});
        return;
    }
    // The text lines between images, joined again by their line feeds. A line may be empty where the text
    // held a line feed of its own (written as a reference): it still counts, so that none is lost.
    NodeList pending;
    int pendingLines = 0;
    const auto flush = [&] {
        if (pendingLines > 0) {
            const Spans spans = spansOf(pending);
            if (!spans.isEmpty())
                out.append(Paragraph{spans});
        }
        pending.clear();
        pendingLines = 0;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!isImageOnly(lines[i])) {
            if (pendingLines++ > 0)
                pending.push_back(Node::text(QStringLiteral("\n")));
            pending.insert(pending.end(), lines[i].begin(), lines[i].end());
            continue;
        }
        flush();
        const Node& image = imageOf(lines[i]);
        out.append(ImageBlock{imageSource(image), attributeOr(image, QStringLiteral("alt")), i > 0,
                              i + 1 < lines.size()});
    }
    flush();
}

bool readBlock(const Node& element, Blocks& out, int indent = 0);

bool isBlockTag(const QString& tag)
{
    static const QStringList tags{"pre", "blockquote", "table", "hr", "h1", "h2", "h3", "h4", "h5", "h6"};
    return tags.contains(tag);
}

bool readList(const Node& list, Blocks& out, int indent)
{
    const bool ordered = list.tag() == QLatin1String("ol");
    bool ok = false;
    int number = list.attribute(QStringLiteral("start")).toInt(&ok);
    if (!ok)
        number = 1;
    const QString marker = list.attribute(QStringLiteral("data-marker"));
    // The items of a loose list hold paragraphs.
    const bool loose = std::any_of(list.children().begin(), list.children().end(), [](const Node& item) {
        return std::any_of(item.children().begin(), item.children().end(),
                           [](const Node& child) { return child.isElement() && child.tag() == kP; });
    });
    for (const Node& item : list.children()) {
        if (!item.isElement())
            continue;
        bool task = false;
        bool checked = false;
        std::vector<const Node*> nested;
        NodeList content;
        for (const Node& child : item.children()) {
            if (child.isElement() && child.tag() == QLatin1String("input")) {
                task = true;
                checked = child.attribute(QStringLiteral("checked")) == QLatin1String("true");
            } else if (child.isElement() && (child.tag() == QLatin1String("ul") || child.tag() == QLatin1String("ol"))) {
                nested.push_back(&child);
            } else if (!nested.empty()) {
                // Text after a nested list would be written before it: the block stays raw.
                return false;
            } else if (child.isElement() && child.tag() == kP) {
                // Paragraphs of one item keep the blank line between them.
                if (!content.empty())
                    content.push_back(Node::text(QStringLiteral("\n\n")));
                content.insert(content.end(), child.children().begin(), child.children().end());
            } else if (child.isElement() && isBlockTag(child.tag())) {
                // A code block, quote, table, rule or heading inside an item cannot be held as the item's
                // text: the whole source block stays raw.
                return false;
            } else {
                content.push_back(child);
            }
        }
        const ListKind kind = task ? ListKind::task : ordered ? ListKind::ordered : ListKind::bullet;
        out.append(ListItem{kind, indent, spansOf(content), checked, number, loose, marker.isEmpty() ? QChar() : marker.at(0)});
        for (const Node* sublist : nested) {
            if (!readList(*sublist, out, indent + 1))
                return false;
        }
        ++number;
    }
    return true;
}

QString alignmentOf(const Node& cell)
{
    thread_local const QRegularExpression side(QStringLiteral("(left|center|right)"));
    for (const QString& name : {QStringLiteral("style"), QStringLiteral("align")}) {
        const QRegularExpressionMatch match = side.match(cell.attribute(name));
        if (match.hasMatch())
            return match.captured(1);
    }
    return QString();
}

void readTable(const Node& table, Blocks& out)
{
    TableBlock block;
    for (const Node& section : table.children()) {
        if (!section.isElement())
            continue;
        const bool head = section.tag() == QLatin1String("thead");
        for (const Node& row : section.children()) {
            if (!row.isElement())
                continue;
            QList<Spans> cells;
            QStringList aligns;
            for (const Node& cell : row.children()) {
                if (!cell.isElement())
                    continue;
                cells.append(spansOf(cell.children()));
                aligns.append(alignmentOf(cell));
            }
            if (head) {
                block.header = cells;
                block.aligns += aligns;
            } else {
                block.rows.append(cells);
            }
        }
    }
    out.append(block);
}

bool readBlock(const Node& element, Blocks& out, int indent)
{
    const QString& tag = element.tag();
    if (tag == kP) {
        readParagraph(element.children(), out);
    } else if (tag.size() == 2 && tag.startsWith(QLatin1Char('h')) && tag.at(1) >= QLatin1Char('1')
               && tag.at(1) <= QLatin1Char('6')) {
        out.append(Heading{tag.at(1).digitValue(), spansOf(element.children())});
    } else if (tag == QLatin1String("blockquote")) {
        for (const Node& child : element.children()) {
            if (!child.isElement())
                continue;
            if (child.tag() != kP)
                return false;
            out.append(Quote{spansOf(child.children())});
        }
    } else if (tag == QLatin1String("pre")) {
        QString language;
        for (const Node& child : element.children()) {
            if (child.isElement()) {
                language = child.attribute(QStringLiteral("class"));
                const int prefix = int(language.indexOf(QLatin1String("language-")));
                if (prefix >= 0)
                    language.remove(prefix, 9);
                break;
            }
        }
        QString text = element.textContent();
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        out.append(CodeBlock{language, text});
    } else if (tag == QLatin1String("hr")) {
        out.append(Rule());
    } else if (tag == QLatin1String("table")) {
        readTable(element, out);
    } else if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
        return readList(element, out, indent);
    } else {
        return false;
    }
    return true;
}

// Whether a link or an image of the nodes has a title, which the blocks have no place for.
bool hasTitle(const NodeList& nodes)
{
    return std::any_of(nodes.begin(), nodes.end(), [](const Node& node) {
        return node.hasAttribute(QStringLiteral("title")) || hasTitle(node.children());
    });
}

} // namespace

Blocks parseBlock(const QString& source)
{
    const Blocks raw{RawBlock{source}};
    if (needsDocument().match(referenceCandidates(source)).hasMatch())
        return raw;
    const kit::markdown::Document document(inlineSyntaxes());
    const NodeList nodes = document.parseLines(source.split(QLatin1Char('\n')));
    if (hasTitle(nodes))
        return raw;
    Blocks blocks;
    for (const Node& node : nodes) {
        if (!node.isElement() || !readBlock(node, blocks))
            return raw;
    }
    // A block that gives no blocks at all (an empty quote, ">") is kept as it is, or saving would drop it.
    return blocks.isEmpty() ? raw : blocks;
}

} // namespace velumo
