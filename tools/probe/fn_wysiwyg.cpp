// Probe functions of the block representation, the fidelity splitter and the rich-text adapter.
// Blocks travel as JSON objects: {"kind": "Paragraph", "spans": [{"text": "a", "bold": true}]}, and so on
// for each kind with its fields under their own names ("listKind" for a list item's kind).

#include "probe.h"

#include "markdown/wysiwyg/block_editor_adapter.h"
#include "markdown/wysiwyg/fidelity_document.h"

namespace velumo::probe {
namespace {

using kit::fromStd;
using kit::toStd;

// Writes the text in every case but the other fields only when they carry something, so a plain
// span is just {"text": "a"}. spansOf reads the absent keys back as false or unset, and the key
// names in the two functions must stay the same.
Json spanJson(const Span& span)
{
    Json json = Json::object();
    json["text"] = toStd(span.text);
    // This local flag writes a key; the function of the same name further down reads one.
    const auto flag = [&](const char* key, bool value) {
        if (value)
            json[key] = true;
    };
    flag("rawMarkdown", span.rawMarkdown);
    flag("bold", span.bold);
    flag("italic", span.italic);
    flag("strike", span.strike);
    flag("code", span.code);
    flag("underline", span.underline);
    // The test is whether the optional is set, not whether its text is empty: a colour set to ""
    // is still written, and optionalText reads it back as set.
    if (span.color)
        json["color"] = toStd(*span.color);
    if (span.size)
        json["size"] = *span.size;
    if (span.href)
        json["href"] = toStd(*span.href);
    if (span.wikiTarget)
        json["wikiTarget"] = toStd(*span.wikiTarget);
    return json;
}

Json spansJson(const Spans& spans)
{
    Json list = Json::array();
    for (const Span& span : spans)
        list.push_back(spanJson(span));
    return list;
}

// A row is a list of cells and each cell a list of spans, so one cell with one plain span gives
// [[{"text": "a"}]].
Json rowJson(const QList<Spans>& row)
{
    Json list = Json::array();
    for (const Spans& cell : row)
        list.push_back(spansJson(cell));
    return list;
}

// Indexed by the numeric value of ListKind, so the order must match the enumerators: bullet 0,
// ordered 1, task 2. A new kind needs its entry here, or the lookup reads past the end, and its
// name in blockOf as well.
const char* const kListKinds[] = {"bullet", "ordered", "task"};

// A block holds one alternative at a time, so the order of the tests does not change the result.
// The names written under "kind" are the ones blockOf compares with. An alternative without a
// branch here would come out as {}, which blockOf refuses for want of a kind.
Json blockJson(const Block& block)
{
    Json json = Json::object();
    if (const auto* raw = std::get_if<RawBlock>(&block)) {
        json["kind"] = "RawBlock";
        json["source"] = toStd(raw->source);
    } else if (const auto* image = std::get_if<ImageBlock>(&block)) {
        json["kind"] = "ImageBlock";
        json["source"] = toStd(image->source);
        json["alt"] = toStd(image->alt);
        json["tightBefore"] = image->tightBefore;
        json["tightAfter"] = image->tightAfter;
    } else if (std::holds_alternative<Rule>(block)) {
        json["kind"] = "Rule";
    } else if (const auto* table = std::get_if<TableBlock>(&block)) {
        json["kind"] = "TableBlock";
        json["header"] = rowJson(table->header);
        // Set before the loop so that a table with a header alone still has "rows": [].
        json["rows"] = Json::array();
        for (const auto& row : table->rows)
            json["rows"].push_back(rowJson(row));
        json["aligns"] = toJson(table->aligns);
    } else if (const auto* code = std::get_if<CodeBlock>(&block)) {
        json["kind"] = "CodeBlock";
        json["language"] = toStd(code->language);
        json["text"] = toStd(code->text);
    } else if (const auto* quote = std::get_if<Quote>(&block)) {
        json["kind"] = "Quote";
        json["spans"] = spansJson(quote->spans);
    } else if (const auto* item = std::get_if<ListItem>(&block)) {
        json["kind"] = "ListItem";
        // "kind" already holds the block's type, so the list's kind needs a key of its own.
        json["listKind"] = kListKinds[int(item->kind)];
        json["indent"] = item->indent;
        json["spans"] = spansJson(item->spans);
        // checked and number are written for every list kind, not just for task and ordered items.
        json["checked"] = item->checked;
        json["number"] = item->number;
        if (item->loose)
            json["loose"] = true;
        // A null marker is left out, and blockOf turns the missing key back into a null QChar.
        if (!item->marker.isNull())
            json["marker"] = toStd(QString(item->marker));
    } else if (const auto* heading = std::get_if<Heading>(&block)) {
        json["kind"] = "Heading";
        json["level"] = heading->level;
        json["spans"] = spansJson(heading->spans);
    } else if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
        json["kind"] = "Paragraph";
        json["spans"] = spansJson(paragraph->spans);
    }
    return json;
}

// Missing keys and values of another type give an empty string, with no error. contains() comes
// first because operator[] on a const Json must not be given an absent key; it is also false for
// anything but an object, so a stray number in a span list reads as a span with empty text.
QString text(const Json& json, const char* key)
{
    return json.contains(key) && json[key].is_string() ? fromStd(json[key].get<std::string>()) : QString();
}

bool flag(const Json& json, const char* key)
{
    return json.contains(key) && json[key].is_boolean() && json[key].get<bool>();
}

// Fractions count as numbers and lose their decimals, so 2.7 gives 2. The fallback covers a
// missing key and a value that is not a number.
int integer(const Json& json, const char* key, int fallback)
{
    return json.contains(key) && json[key].is_number() ? json[key].get<int>() : fallback;
}

// Keeps "not given" apart from "given but empty", which text() cannot do: "" gives a set optional
// holding an empty string.
std::optional<QString> optionalText(const Json& json, const char* key)
{
    if (!json.contains(key) || !json[key].is_string())
        return std::nullopt;
    return fromStd(json[key].get<std::string>());
}

// Lenient throughout: a value that is not an array gives no spans, and a wrong field falls back to
// its default.
Spans spansOf(const Json& json)
{
    Spans spans;
    if (!json.is_array())
        return spans;
    for (const Json& item : json) {
        Span span;
        span.text = text(item, "text");
        span.rawMarkdown = flag(item, "rawMarkdown");
        span.bold = flag(item, "bold");
        span.italic = flag(item, "italic");
        span.strike = flag(item, "strike");
        span.code = flag(item, "code");
        span.underline = flag(item, "underline");
        span.color = optionalText(item, "color");
        if (item.contains("size") && item["size"].is_number())
            span.size = item["size"].get<double>();
        span.href = optionalText(item, "href");
        span.wikiTarget = optionalText(item, "wikiTarget");
        spans.append(span);
    }
    return spans;
}

QList<Spans> rowOf(const Json& json)
{
    QList<Spans> row;
    if (json.is_array()) {
        for (const Json& cell : json)
            row.append(spansOf(cell));
    }
    return row;
}

// The reverse of blockJson. An unknown or missing kind is an error, while missing fields take
// defaults: level 1 for a heading; indent 0, number 1 and bullet for a list item. Numbers are not
// checked for range. The braced values are positional, so they depend on the order of the fields
// in each block type.
Block blockOf(const Json& json)
{
    const QString kind = text(json, "kind");
    if (kind == QLatin1String("RawBlock"))
        return RawBlock{text(json, "source")};
    if (kind == QLatin1String("ImageBlock"))
        return ImageBlock{text(json, "source"), text(json, "alt"), flag(json, "tightBefore"), flag(json, "tightAfter")};
    if (kind == QLatin1String("Rule"))
        return Rule();
    if (kind == QLatin1String("TableBlock")) {
        // value() throws when called on something that is not an object, but a kind has been read
        // from json by now, so it is one.
        TableBlock table{rowOf(json.value("header", Json::array())), {}, {}};
        for (const Json& row : json.value("rows", Json::array()))
            table.rows.append(rowOf(row));
        // An entry that is not text becomes an empty string and is not skipped, so the entries
        // after it keep their column: ["left", null] gives two aligns.
        for (const Json& align : json.value("aligns", Json::array()))
            table.aligns.append(align.is_string() ? fromStd(align.get<std::string>()) : QString());
        return table;
    }
    if (kind == QLatin1String("CodeBlock"))
        return CodeBlock{text(json, "language"), text(json, "text")};
    if (kind == QLatin1String("Quote"))
        return Quote{spansOf(json.value("spans", Json::array()))};
    if (kind == QLatin1String("ListItem")) {
        const QString listKind = text(json, "listKind");
        // Any other name, or none, falls through to bullet.
        const ListKind parsed = listKind == QLatin1String("task") ? ListKind::task
            : listKind == QLatin1String("ordered")                ? ListKind::ordered
                                                                  : ListKind::bullet;
        const QString marker = text(json, "marker");
        // Only a text of exactly one QChar counts as a marker: "-" is kept, while "" and "--" give
        // the null QChar that blockJson leaves out.
        return ListItem{parsed, integer(json, "indent", 0), spansOf(json.value("spans", Json::array())),
                        flag(json, "checked"), integer(json, "number", 1), flag(json, "loose"),
                        marker.size() == 1 ? marker.at(0) : QChar()};
    }
    if (kind == QLatin1String("Heading"))
        return Heading{integer(json, "level", 1), spansOf(json.value("spans", Json::array()))};
    if (kind == QLatin1String("Paragraph"))
        return Paragraph{spansOf(json.value("spans", Json::array()))};
    throw ProbeError(QStringLiteral("unknown block kind: ") + kind);
}

// The pointers do not own their nodes, so the NodeList must stay alive and unchanged for as long
// as the result is used.
QList<const kit::richtext::Node*> pointers(const kit::richtext::NodeList& nodes)
{
    QList<const kit::richtext::Node*> list;
    for (const auto& node : nodes)
        list.append(node.get());
    return list;
}

const Registration registration([] {
    registerFunction("parseBlock", [](const Json& args) {
        Json list = Json::array();
        for (const Block& block : parseBlock(textArg(args, "source")))
            list.push_back(blockJson(block));
        return list;
    });
    registerFunction("serializeBlocks", [](const Json& args) {
        const auto blocks = args.find("blocks");
        // The list itself is required, in contrast to the fields inside a block, which have
        // defaults.
        if (blocks == args.end() || !blocks->is_array())
            throw ProbeError(QStringLiteral("argument blocks is missing"));
        Blocks parsed;
        for (const Json& block : *blocks)
            parsed.append(blockOf(block));
        return toJson(serializeBlocks(parsed));
    });
    registerFunction("splitBlocks", [](const Json& args) {
        const SplitSource split = splitBlocks(textArg(args, "text"));
        Json blocks = Json::array();
        // The trailing text belongs to the split and not to a block, so it is answered next to the
        // array.
        for (const SourceBlock& block : split.blocks)
            blocks.push_back(Json{{"kind", toStd(blockKindName(block.kind))},
                                  {"text", toStd(block.text)},
                                  {"leading", toStd(block.leading)}});
        return Json{{"blocks", blocks}, {"trailing", toStd(split.trailing)}};
    });
    registerFunction("fidelityRoundTrip", [](const Json& args) {
        FidelityDocument document(BlockEditorAdapter(), textArg(args, "text"));
        // The nodes go back to save() as they were taken, so the answer shows what saving gives
        // without an edit. They are held in a local because save() gets only raw pointers to them.
        const kit::richtext::NodeList nodes = document.takeNodes();
        return toJson(document.save(pointers(nodes)));
    });
    registerFunction("adapterRoundTrip", [](const Json& args) {
        const BlockEditorAdapter adapter;
        // Hands the whole text to the adapter as a single content block, without FidelityDocument,
        // so the answer shows the adapter's own conversion to nodes and back.
        const kit::richtext::NodeList nodes = adapter.toNodes({BlockKind::content, textArg(args, "text"), {}});
        return toJson(adapter.toMarkdown(pointers(nodes)));
    });
});

} // namespace
} // namespace velumo::probe
