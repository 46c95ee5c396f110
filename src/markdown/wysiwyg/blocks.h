#pragma once
// The block representation: the neutral model between a page's Markdown and the rich-text editor's nodes.
// A page is a flat list of blocks (paragraph, heading, list item with its depth, quoted paragraph, fenced
// code, table, stand-alone image, thematic break, and a raw block that keeps Markdown verbatim), each with
// its text as spans, runs of text that share one style.
//
// parseBlock models a whole top-level source block or nothing of it: what it cannot model (a link's or an
// image's title, a list item whose text goes on after its nested list, or what gives no block at all, such
// as an empty quote) comes back as one RawBlock with the exact source. Inline raw HTML comes back as
// raw-Markdown spans, written back as they were. An item's paragraphs are one text, parted by a blank line.
//
// serializeBlocks and serializeInline define the Markdown written for edited content, and write it so that
// it reads back as the same blocks and spans: lists keep their markers and their first number and count on
// (a list with another marker starts afresh, a blank line apart at the top level; one the writer made never
// joins the list beside it), loose lists keep the blank lines between their items, an item that begins
// with a nested list holds it on its own line ("- - x"), marks shared by neighbouring spans written once (a
// link outside emphasis that ends with it), text that would read as syntax escaped (also where it would
// start a block), characters that keep a delimiter from pairing written as numeric references ("&#97;"),
// line breaks that cannot stand as breaks written as references, code fences and code-span delimiters
// longer than any backtick run inside, link destinations escaped (in <…> when they need it), "|" escaped in
// table cells. Blanks and line breaks that reading drops at the ends of a paragraph's, item's or heading's
// text, and blanks at the ends of its lines, are left out rather than written as references (they read back
// without them). A heading and a table cell are one line: their line breaks are written as blanks.
//
// Blocks and spans are values. Every function is pure and may run on any thread.

#include "kit/markdown/markdown.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace velumo {

struct Span {
    // A hard line break inside the text is U+2028.
    QString text;
    // The text is Markdown written back verbatim (an image inside a line of text).
    bool rawMarkdown = false;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    bool underline = false;
    // "#" and six or three hexadecimal digits.
    std::optional<QString> color;
    // Font scale in em.
    std::optional<double> size;
    std::optional<QString> href;
    std::optional<QString> wikiTarget;

    // Every field but the text is equal.
    bool sameStyle(const Span& other) const;
    bool operator==(const Span& other) const { return text == other.text && sameStyle(other); }
    // The text in quotes and the styles that are set.
    QString debugText() const;
};

using Spans = QList<Span>;

enum class ListKind { bullet, ordered, task };

struct RawBlock {
    QString source;
    bool operator==(const RawBlock&) const = default;
};

struct ImageBlock {
    // A path or URL with its percent-escapes decoded, or for an embed "[[target]]" / "[[target|alt]]".
    QString source;
    QString alt;
    // The image line directly followed a text line of the same paragraph / is directly followed by one.
    bool tightBefore = false;
    bool tightAfter = false;
    bool operator==(const ImageBlock&) const = default;
};

struct Rule {
    bool operator==(const Rule&) const = default;
};

struct TableBlock {
    QList<Spans> header;
    QList<QList<Spans>> rows;
    // Per header column: "left", "center", "right" or "".
    QStringList aligns;
    bool operator==(const TableBlock&) const = default;
};

struct CodeBlock {
    QString language;
    // Without a final line feed.
    QString text;
    bool operator==(const CodeBlock&) const = default;
};

struct Quote {
    Spans spans;
    bool operator==(const Quote&) const = default;
};

struct ListItem {
    ListKind kind = ListKind::bullet;
    // Nesting depth; 0 for a top-level item.
    int indent = 0;
    Spans spans;
    bool checked = false;
    // The item's ordinal (kept for bullets and tasks too).
    int number = 1;
    // The item's list is loose: its items stand apart by blank lines.
    bool loose = false;
    // The list's marker as written: "-", "*" or "+" (bullets and tasks), "." or ")" (after a number); none
    // for a list the writer made, written "-" or ".". Lists side by side with different markers are apart.
    QChar marker;
    bool operator==(const ListItem&) const = default;
};

struct Heading {
    int level = 1;
    Spans spans;
    bool operator==(const Heading&) const = default;
};

struct Paragraph {
    Spans spans;
    bool operator==(const Paragraph&) const = default;
};

using Block = std::variant<RawBlock, ImageBlock, Rule, TableBlock, CodeBlock, Quote, ListItem, Heading, Paragraph>;
using Blocks = QList<Block>;

// The markers of the top-level lists that stand right before and right after some blocks on a page, or
// none: a list the writer made at either end of the blocks is written so that it does not join them.
struct ListNeighbours {
    QChar before;
    QChar after;
};

// The blocks of one top-level source block, or exactly one RawBlock holding source unchanged.
Blocks parseBlock(const QString& source);
// Markdown for a list of blocks.
QString serializeBlocks(const Blocks& blocks, const ListNeighbours& neighbours = {});
// Markdown inline text for spans (normalised first).
QString serializeInline(const Spans& spans);
// Drops spans with empty text and merges each span into its predecessor when both have the same style.
Spans normalize(const Spans& spans);
// The spans' texts concatenated.
QString plain(const Spans& spans);
// Decodes each run of percent-escapes that is valid UTF-8; other runs stay as written.
QString decodePercent(const QString& text);
// The program's inline syntaxes for the Markdown parser: colour and size spans, underline, wiki embeds,
// wiki links, in this order.
kit::markdown::InlineSyntaxList inlineSyntaxes();

// A block's debug text: its kind and fields.
QString debugText(const Block& block);

} // namespace velumo
