/*
 * Converts between Markdown blocks and the node tree of the rich-text editor, in both directions.
 * Towards the editor, toNodes takes a block's parsed form from the preparsed map or parses it on
 * the spot, and fromIr builds nodes, nesting list items by indent. Back again, toIr walks the
 * nodes depth first into a flat block list, which toMarkdown serializes. Both directions share
 * attribute names as plain strings, so a name changed on the writing side must change on the
 * reading side too. preparse fills the map on its own thread, ahead of constructing an adapter.
 */
#include "markdown/wysiwyg/block_editor_adapter.h"

#include "kit/richtext/model/node_builders.h"

#include <QFutureInterface>
#include <QThread>
#include <QLocale>
#include <cmath>
#include <limits>

namespace velumo {

namespace {

using kit::richtext::Attributes;
using kit::richtext::Delta;
using kit::richtext::Node;
using kit::richtext::NodeList;
using kit::richtext::NodePtr;
using kit::richtext::Value;
using kit::richtext::ValueList;

// Font sizes in nodes are the Markdown scale times this: 1.5 is stored as 22.5. toDelta multiplies
// and scaleOf divides, so both must use the same value.
constexpr double kBaseFontSize = 15.0;
// Largest table the adapter reads back from a node: bounds the grid made from "rowsLen" and "colsLen".
constexpr int kMaxTableSide = 100000;

const QString kDelta = QStringLiteral("delta");

Attributes withDelta(const Spans& spans)
{
    return {{kDelta, BlockEditorAdapter::toDelta(spans).toValue()}};
}

// "#abc" → "aabbcc"; "#a1b2c3" → "a1b2c3".
QString hex6(const QString& color)
{
    // Lengths other than three pass through unchanged. A short colour is not shortened again on
    // the way back: "#abc" is stored as "0xffaabbcc" and read as "#aabbcc".
    const QString digits = color.startsWith(QLatin1Char('#')) ? color.mid(1) : color;
    if (digits.size() != 3)
        return digits;
    QString doubled;
    for (const QChar digit : digits)
        doubled += QString(2, digit);
    return doubled;
}

bool isHexDigits(const QString& text)
{
    for (const QChar c : text) {
        // std::isxdigit is defined only for unsigned char values and EOF, so any non-ASCII
        // character is swapped for "x", which is not a hexadecimal digit.
        if (!std::isxdigit(c.unicode() < 128 ? c.unicode() : 'x'))
            return false;
    }
    return true;
}

// The scale a font size in points stands for. Dividing by the base size may land a unit off the scale the
// size was made from (0.27 × 15 ÷ 15 is 0.27000000000000002), which would then be written as such: of the
// nearest numbers that give the size again, the one with the shortest decimal form is taken.
double scaleOf(double points)
{
    const double quotient = points / kBaseFontSize;
    double best = quotient;
    int bestLength = int(QString::number(quotient, 'g', QLocale::FloatingPointShortest).size());
    double below = quotient;
    double above = quotient;
    // Tries two neighbours on each side of the quotient. A candidate must give exactly the same
    // points and be strictly shorter, so the plain quotient stays when nothing improves on it. The
    // points must be positive and finite, which fromDelta checks before calling.
    for (int step = 0; step < 2; ++step) {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, std::numeric_limits<double>::infinity());
        for (const double candidate : {below, above}) {
            const int length = int(QString::number(candidate, 'g', QLocale::FloatingPointShortest).size());
            if (candidate * kBaseFontSize == points && length < bestLength) {
                best = candidate;
                bestLength = length;
            }
        }
    }
    return best;
}

QString valueText(const Value& value)
{
    if (const auto text = value.text())
        return *text;
    return value.debugText();
}

// A list item, before it is made a node: its children are the items nested under it.
struct ItemDraft {
    QString type;
    Attributes attributes;
    std::vector<ItemDraft> children;

    // Children are made before their parent because the finished list is handed to Node::create.
    // That is why nesting is settled on drafts first.
    NodePtr make() const
    {
        NodeList nodes;
        for (const ItemDraft& child : children)
            nodes.push_back(child.make());
        return Node::create(type, attributes, std::move(nodes));
    }
};

ItemDraft itemDraft(const ListItem& item)
{
    ItemDraft draft;
    switch (item.kind) {
    case ListKind::bullet:
        draft = {QStringLiteral("bulleted_list"), withDelta(item.spans), {}};
        break;
    case ListKind::ordered:
        draft = {QStringLiteral("numbered_list"), withDelta(item.spans), {}};
        draft.attributes.set(QStringLiteral("number"), item.number);
        break;
    case ListKind::task:
        // A task item carries its checked state even when false, while loose and marker below are
        // written only when set. walk reads a missing loose as false and a missing marker as a
        // null character.
        draft = {QStringLiteral("todo_list"), Attributes{{QStringLiteral("checked"), item.checked}}.merged(withDelta(item.spans)), {}};
        break;
    }
    if (item.loose)
        draft.attributes.set(QStringLiteral("loose"), true);
    if (!item.marker.isNull())
        draft.attributes.set(QStringLiteral("marker"), QString(item.marker));
    return draft;
}

NodePtr tableNodeOf(const TableBlock& table)
{
    // The header becomes row 0, and tableIr takes it off again as the first row.
    QList<QList<Spans>> rows{table.header};
    rows += table.rows;
    std::vector<NodeList> columns(std::size_t(table.header.size()));
    // The rows are turned into columns, as tableNode takes them. The header sets the number of
    // columns: with three header cells, a row of two gets an empty third cell, and cells beyond
    // the third are not used.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (const QList<Spans>& row : rows)
            columns[c].push_back(kit::richtext::paragraphNode(
                BlockEditorAdapter::toDelta(int(c) < row.size() ? row[int(c)] : Spans())));
    }
    ValueList aligns;
    for (const QString& align : table.aligns)
        aligns.push_back(align);
    return kit::richtext::tableNode(std::move(columns), {{QStringLiteral("aligns"), Value(std::move(aligns))}});
}

// A count read from a node, bounded to 0 … limit; 0 for anything that is not a finite number.
int boundedCount(const Value& value, int limit)
{
    const auto count = value.number();
    if (!count || !std::isfinite(*count) || *count < 0)
        return 0;
    // The limit is applied while the value is still a double, because converting something like
    // 1e300 to int is undefined.
    return int(std::min<double>(std::floor(*count), limit));
}

TableBlock tableIr(const Node& table)
{
    // The grid is no larger than the cells present, whatever "rowsLen" and "colsLen" claim.
    int rowsPresent = 0;
    int colsPresent = 0;
    for (const auto& cell : table.children()) {
        // Positions count from zero, hence the 1 added. If "rowsLen" says 100000 but the last cell
        // stands in row 2, the grid gets three rows; a table without children gets none.
        rowsPresent = std::max(rowsPresent, boundedCount(cell->attribute(QStringLiteral("rowPosition")), kMaxTableSide) + 1);
        colsPresent = std::max(colsPresent, boundedCount(cell->attribute(QStringLiteral("colPosition")), kMaxTableSide) + 1);
    }
    const int rowCount = std::min(boundedCount(table.attribute(QStringLiteral("rowsLen")), kMaxTableSide), rowsPresent);
    const int colCount = std::min(boundedCount(table.attribute(QStringLiteral("colsLen")), kMaxTableSide), colsPresent);
    QList<QList<Spans>> grid;
    for (int r = 0; r < rowCount; ++r) {
        grid.append(QList<Spans>());
        // Every place starts as an empty cell, so positions that no cell fills still exist and the
        // rows keep equal length.
        for (int c = 0; c < colCount; ++c)
            grid.last().append(Spans());
    }
    for (const auto& cell : table.children()) {
        if (cell->type() != QLatin1String("table/cell"))
            continue;
        const auto row = cell->attribute(QStringLiteral("rowPosition")).integer();
        const auto column = cell->attribute(QStringLiteral("colPosition")).integer();
        // The grid is indexed directly below, so a cell with a missing or outside position must be
        // dropped here. If two cells claim one position, the later one wins.
        if (!row || !column || *row < 0 || *row >= rowCount || *column < 0 || *column >= colCount)
            continue;
        // The text sits in the cell's first child, the paragraph that tableNodeOf put there. A
        // cell without a child reads as empty.
        const Node* content = cell->child(0);
        grid[int(*row)][int(*column)] = BlockEditorAdapter::fromDelta(content ? content->delta() : Delta());
    }
    TableBlock block;
    if (!grid.isEmpty())
        block.header = grid.takeFirst();
    block.rows = grid;
    for (const Value& align : table.attribute(QStringLiteral("aligns")).list())
        block.aligns.append(valueText(align));
    return block;
}

// A list item's marker as its node holds it: one of the characters a list of its kind is written with.
QChar markerOf(const Node& node, bool ordered)
{
    // A marker that does not fit the kind gives a null character: "." on a bulleted item is
    // ignored, so a changed item type cannot carry over the old list's marker.
    const QString marker = node.attribute(QStringLiteral("marker")).textOrEmpty();
    const QLatin1String allowed = ordered ? QLatin1String(".)") : QLatin1String("-*+");
    return marker.size() == 1 && allowed.contains(marker.at(0)) ? marker.at(0) : QChar();
}

void walk(const Node& node, int depth, Blocks& out)
{
    const Spans spans = BlockEditorAdapter::fromDelta(node.delta());
    const QString& type = node.type();
    const bool loose = node.attribute(QStringLiteral("loose")).isTrue();
    if (type == QLatin1String("paragraph")) {
        out.append(Paragraph{spans});
    } else if (type == QLatin1String("heading")) {
        const auto level = node.attribute(QStringLiteral("level")).integer().value_or(1);
        // The level is clamped as a 64-bit number before it is narrowed, so a huge value becomes 6
        // instead of wrapping.
        out.append(Heading{int(std::clamp<qint64>(level, 1, 6)), spans});
    } else if (type == QLatin1String("bulleted_list")) {
        out.append(ListItem{ListKind::bullet, depth, spans, false, 1, loose, markerOf(node, false)});
    } else if (type == QLatin1String("numbered_list")) {
        const auto number = node.attribute(QStringLiteral("number")).integer().value_or(1);
        // CommonMark allows at most nine digits in a list number, hence the upper bound.
        out.append(ListItem{ListKind::ordered, depth, spans, false, int(std::clamp<qint64>(number, 0, 999999999)), loose,
                            markerOf(node, true)});
    } else if (type == QLatin1String("todo_list")) {
        out.append(ListItem{ListKind::task, depth, spans, node.attribute(QStringLiteral("checked")).isTrue(), 1, loose,
                            markerOf(node, false)});
    } else if (type == QLatin1String("quote")) {
        out.append(Quote{spans});
    } else if (type == QLatin1String("velumo_code")) {
        out.append(CodeBlock{node.attribute(QStringLiteral("language")).textOrEmpty(), plain(spans)});
    } else if (type == QLatin1String("velumo_raw")) {
        out.append(RawBlock{plain(spans)});
    } else if (type == QLatin1String("divider")) {
        out.append(Rule());
    } else if (type == QLatin1String("image")) {
        // The source as written in Markdown comes first. "url" holds what the resolver returned
        // and is used only for nodes that have no "src".
        const auto source = node.attribute(QStringLiteral("src")).text();
        out.append(ImageBlock{source ? *source : node.attribute(QStringLiteral("url")).textOrEmpty(),
                              node.attribute(QStringLiteral("alt")).textOrEmpty(),
                              node.attribute(QStringLiteral("tight_before")).isTrue(),
                              node.attribute(QStringLiteral("tight_after")).isTrue()});
    } else if (type == QLatin1String("table")) {
        out.append(tableIr(node));
        // The cells are already read by tableIr; going on to the children would add their text a
        // second time as separate blocks.
        return;
    } else {
        // A node of an unknown type is kept as a raw block of its text, so that text still reaches
        // the Markdown.
        out.append(RawBlock{plain(spans)});
    }
    // Nesting in the tree becomes the indent of list items, one step per level. The other block
    // types hold no depth.
    for (const auto& child : node.children())
        walk(*child, depth + 1, out);
}

BlockEditorAdapter::PreparsedBlocks preparseNow(const QString& text)
{
    BlockEditorAdapter::PreparsedBlocks map;
    for (const SourceBlock& block : splitBlocks(text).blocks) {
        // Keyed by the exact block text, so repeated blocks are parsed once. Opaque blocks are
        // left out because toNodes wraps them without parsing.
        if (block.kind == BlockKind::content && !map.contains(block.text))
            map.insert(block.text, parseBlock(block.text));
    }
    return map;
}

} // namespace

BlockEditorAdapter::BlockEditorAdapter(PreparsedBlocks preparsed, ImageResolver resolveImage)
    : m_preparsed(std::move(preparsed)), m_resolveImage(std::move(resolveImage))
{
}

QFuture<BlockEditorAdapter::PreparsedBlocks> BlockEditorAdapter::preparse(const QString& text)
{
    // Copies of a QFutureInterface share one state, so the copy captured by the thread completes
    // the future returned here.
    QFutureInterface<PreparsedBlocks> promise;
    promise.reportStarted();
    QThread* worker = QThread::create([promise, text]() mutable {
        PreparsedBlocks map;
        // A std::exception must not leave the thread function, as that would end the program. The
        // map then stays empty, but the result is still reported, so a waiting caller goes on and
        // toNodes parses each block itself.
        try {
            map = preparseNow(text);
        } catch (const std::exception& error) {
            qWarning("markdown-preparse: %s", error.what());
        }
        promise.reportResult(map);
        promise.reportFinished();
    });
    worker->setObjectName(QStringLiteral("markdown-preparse"));
    // Nothing else owns the thread object, so it deletes itself once finished. The connection is
    // made before start, or a quick run could finish unnoticed.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    return promise.future();
}

BlockEditorAdapter::NodeList BlockEditorAdapter::toNodes(const SourceBlock& block) const
{
    if (block.kind == BlockKind::opaque)
        return fromIr({RawBlock{block.text}});
    // A block edited since the preparse has a different text, misses the map and is parsed now.
    // The map only saves time and does not affect which blocks can be shown.
    const auto found = m_preparsed.constFind(block.text);
    return fromIr(found != m_preparsed.constEnd() ? *found : parseBlock(block.text));
}

BlockEditorAdapter::NodeList BlockEditorAdapter::fromIr(const Blocks& blocks) const
{
    // Top-level results: made nodes, and list items that may still take nested items. The stack holds
    // the open items by depth; a draft is only ever added to the children of the item on top of the stack
    // or to the top level when the stack is empty, so the pointers it holds stay valid.
    std::vector<std::variant<NodePtr, ItemDraft>> top;
    std::vector<std::pair<int, ItemDraft*>> stack;
    for (const Block& block : blocks) {
        const auto* item = std::get_if<ListItem>(&block);
        if (!item) {
            // Any other block ends the open lists, so an indented item after it starts again at
            // the top level.
            stack.clear();
            top.emplace_back(nodeOf(block));
            continue;
        }
        // Drops items at the same or a deeper indent, which leaves the nearest shallower one as
        // parent. With indents 0, 2 and 1, the third item removes the second and becomes its
        // sibling under the first. Read back by walk, both have depth 1.
        while (!stack.empty() && stack.back().first >= item->indent)
            stack.pop_back();
        ItemDraft* placed = nullptr;
        if (stack.empty()) {
            top.emplace_back(itemDraft(*item));
            placed = &std::get<ItemDraft>(top.back());
        } else {
            stack.back().second->children.push_back(itemDraft(*item));
            placed = &stack.back().second->children.back();
        }
        stack.emplace_back(item->indent, placed);
    }
    NodeList nodes;
    // Nodes are made only now, when no draft can gain another child.
    for (auto& entry : top) {
        if (auto* draft = std::get_if<ItemDraft>(&entry))
            nodes.push_back(draft->make());
        else
            nodes.push_back(std::move(std::get<NodePtr>(entry)));
    }
    return nodes;
}

NodePtr BlockEditorAdapter::nodeOf(const Block& block) const
{
    if (const auto* paragraph = std::get_if<Paragraph>(&block))
        return Node::create(QStringLiteral("paragraph"), withDelta(paragraph->spans));
    if (const auto* heading = std::get_if<Heading>(&block)) {
        Attributes attributes = withDelta(heading->spans);
        attributes.set(QStringLiteral("level"), std::clamp(heading->level, 1, 6));
        return Node::create(QStringLiteral("heading"), attributes);
    }
    if (const auto* quote = std::get_if<Quote>(&block))
        return Node::create(QStringLiteral("quote"), withDelta(quote->spans));
    // Code and raw text enter the delta as plain text, without spans, so their characters are not
    // read as formatting.
    if (const auto* code = std::get_if<CodeBlock>(&block))
        return Node::create(QStringLiteral("velumo_code"),
                            {{QStringLiteral("language"), code->language}, {kDelta, Delta(code->text).toValue()}});
    if (const auto* raw = std::get_if<RawBlock>(&block))
        return Node::create(QStringLiteral("velumo_raw"), {{kDelta, Delta(raw->source).toValue()}});
    if (std::holds_alternative<Rule>(block))
        return Node::create(QStringLiteral("divider"));
    if (const auto* image = std::get_if<ImageBlock>(&block)) {
        // Without a resolver, or when it finds nothing, "url" is empty. The image node is still
        // made, and "src" keeps the source for writing the Markdown back.
        const std::optional<QString> url = m_resolveImage ? m_resolveImage(image->source) : std::nullopt;
        Attributes attributes{{QStringLiteral("url"), url.value_or(QString())},
                              {QStringLiteral("align"), QStringLiteral("center")},
                              {QStringLiteral("src"), image->source},
                              {QStringLiteral("alt"), image->alt}};
        if (image->tightBefore)
            attributes.set(QStringLiteral("tight_before"), true);
        if (image->tightAfter)
            attributes.set(QStringLiteral("tight_after"), true);
        return Node::create(QStringLiteral("image"), attributes);
    }
    // List items must not get here: fromIr handles them itself, and std::get would throw
    // std::bad_variant_access for one.
    return tableNodeOf(std::get<TableBlock>(block));
}

Blocks BlockEditorAdapter::toIr(const QList<const Node*>& nodes) const
{
    Blocks blocks;
    for (const Node* node : nodes)
        walk(*node, 0, blocks);
    return blocks;
}

QString BlockEditorAdapter::toMarkdown(const QList<const Node*>& nodes) const
{
    return serializeBlocks(toIr(nodes));
}

Delta BlockEditorAdapter::toDelta(const Spans& spans)
{
    Delta delta;
    for (const Span& span : spans) {
        // Only formats that are set are stored; fromDelta reads a missing attribute as off or
        // absent.
        Attributes attributes;
        if (span.bold)
            attributes.set(QStringLiteral("bold"), true);
        if (span.italic)
            attributes.set(QStringLiteral("italic"), true);
        if (span.strike)
            attributes.set(QStringLiteral("strikethrough"), true);
        if (span.underline)
            attributes.set(QStringLiteral("underline"), true);
        if (span.code)
            attributes.set(QStringLiteral("code"), true);
        if (span.href)
            attributes.set(QStringLiteral("href"), *span.href);
        if (span.color)
            attributes.set(QStringLiteral("font_color"), QString(QStringLiteral("0xff") + hex6(*span.color)));
        if (span.size)
            attributes.set(QStringLiteral("font_size"), *span.size * kBaseFontSize);
        if (span.wikiTarget)
            attributes.set(QStringLiteral("wiki"), *span.wikiTarget);
        if (span.rawMarkdown)
            attributes.set(Delta::kVerbatimKey, true);
        delta.append(span.text, attributes);
    }
    return delta;
}

Spans BlockEditorAdapter::fromDelta(const Delta& delta)
{
    Spans spans;
    for (const auto& insert : delta.inserts()) {
        const Attributes& a = insert.attributes;
        Span span;
        span.text = insert.text;
        span.bold = a.value(QStringLiteral("bold")).isTrue();
        span.italic = a.value(QStringLiteral("italic")).isTrue();
        span.strike = a.value(QStringLiteral("strikethrough")).isTrue();
        span.underline = a.value(QStringLiteral("underline")).isTrue();
        span.code = a.value(QStringLiteral("code")).isTrue();
        span.href = a.value(QStringLiteral("href")).text();
        // The last six characters are the colour, so "0xffd9480f" gives "#d9480f". A shorter text
        // or one with other characters there leaves the span without a colour.
        if (const auto color = a.value(QStringLiteral("font_color")).text(); color && color->size() >= 6) {
            const QString digits = color->right(6);
            if (isHexDigits(digits))
                span.color = QLatin1Char('#') + digits;
        }
        // A zero, negative or non-finite size is dropped, and the span keeps the normal size.
        if (const auto size = a.value(QStringLiteral("font_size")).number(); size && std::isfinite(*size) && *size > 0)
            span.size = scaleOf(*size);
        span.wikiTarget = a.value(QStringLiteral("wiki")).text();
        span.rawMarkdown = a.value(Delta::kVerbatimKey).isTrue();
        spans.append(span);
    }
    return normalize(spans);
}

} // namespace velumo
