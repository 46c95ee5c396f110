#pragma once
// Seeded random documents of every block kind the rich-text adapter produces, for round-trip properties:
// paragraphs, headings 1–6, quotes, bullet, numbered and task lists with nesting, fenced code, tables,
// stand-alone images and rules, with texts drawn from an alphabet rich in Markdown syntax and spans with
// random marks, links, colours, sizes, wiki links, inline images and inline raw HTML.
//
// Each document comes with the blocks that reading its Markdown must give back: the same blocks, with
// the few changes that Markdown itself makes (a line break in a heading or table cell is a blank, a cell
// has no blanks at its ends, list numbers follow their run). Only what the editor can hold is generated, and only what Markdown can say:
// no empty paragraph or quote (Markdown has none), no line feed inside code (a code span holds none), no
// text that GitHub's autolinks would take for an address, no inline raw HTML that would begin a block.
//
// Used by the block tests and by bench/block_round_trip (the long run). Header-only.

#include "markdown/wysiwyg/blocks.h"
#include "markdown/wysiwyg/source_split.h"

#include <QStringList>
#include <random>

namespace velumo::test {

class BlockGenerator {
public:
    explicit BlockGenerator(quint32 seed) : m_random(seed) {}

    struct Document {
        // What the editor holds and writes.
        Blocks blocks;
        // What reading the written Markdown gives.
        Blocks expected;
    };

    Document document()
    {
        Document document;
        const int count = 1 + below(7);
        while (document.blocks.size() < count)
            addBlocks(document);
        return document;
    }

    // One block or one group of blocks that belong together, of a random kind.
    Blocks someBlocks()
    {
        Document document;
        addBlocks(document);
        return document.blocks;
    }

    int below(int n) { return int(m_random() % quint32(n)); }
    bool chance(int percent) { return below(100) < percent; }

    template <typename T>
    const T& pick(const QList<T>& items)
    {
        return items[below(int(items.size()))];
    }

    void addBlocks(Document& document)
    {
        switch (below(10)) {
        case 0:
        case 1:
            add(document, Paragraph{spans(true)});
            break;
        case 2: {
            Heading heading{1 + below(6), spans(false)};
            add(document, heading, Heading{heading.level, oneLine(heading.spans)});
            break;
        }
        case 3: {
            const int count = 1 + below(3);
            for (int i = 0; i < count; ++i)
                add(document, Quote{spans(true)});
            break;
        }
        case 4:
            addList(document);
            break;
        case 5:
            add(document, CodeBlock{pick(QStringList{"", "js", "c++", "md", "x-y"}), codeText()});
            break;
        case 6:
            addTable(document);
            break;
        case 7:
            addImages(document);
            break;
        case 8:
            add(document, Rule());
            break;
        default:
            add(document, Paragraph{spans(true)});
            break;
        }
    }

    void add(Document& document, const Block& block) { add(document, block, block); }

    void add(Document& document, const Block& block, const Block& expected)
    {
        if (!std::holds_alternative<ListItem>(block))
            m_numbers.clear();
        document.blocks.append(block);
        document.expected.append(expected);
    }

    // A run of list items with nesting, now and then with a marker of their own; ordered numbers follow
    // the run (which goes on over list items added next) as the writer counts them: only the first item of
    // a list keeps its own, and an item with another marker than the one before it at its depth (a bullet
    // after a number, ")" after ".") starts a list.
    void addList(Document& document)
    {
        const int count = 1 + below(5);
        int depth = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                depth = std::max(0, std::min(depth + 1, depth + below(3) - 1));
            for (auto it = m_numbers.begin(); it != m_numbers.end();)
                it = it.key() > depth ? m_numbers.erase(it) : std::next(it);
            const ListKind kind = ListKind(below(3));
            const bool ordered = kind == ListKind::ordered;
            // (Numbers only with ")": a list the writer made between lists with "." and ")" has no marker of
            // its own left and joins one of them.)
            const QChar marker = chance(60) ? QChar() : ordered ? QChar(')') : pick(QList<QChar>{'-', '*', '+'});
            ListItem item{kind, depth, spans(false, 4), kind == ListKind::task && chance(50), ordered ? below(20) : 1,
                          false, marker};
            const auto previous = m_numbers.constFind(depth);
            const bool counted = previous != m_numbers.constEnd() && previous->ordered == ordered && previous->marker == marker;
            const int number = counted ? previous->number + 1 : item.number;
            m_numbers.insert(depth, {ordered, marker, number});
            ListItem expected = item;
            expected.number = ordered ? number : 1;
            add(document, item, expected);
        }
    }

    void addTable(Document& document)
    {
        const int columns = 1 + below(3);
        TableBlock table;
        TableBlock expected;
        const auto row = [&] {
            QList<Spans> cells;
            QList<Spans> expectedCells;
            for (int c = 0; c < columns; ++c) {
                const Spans cell = chance(15) ? Spans() : spans(false, 3);
                cells.append(cell);
                expectedCells.append(cellAsRead(cell));
            }
            return std::make_pair(cells, expectedCells);
        };
        std::tie(table.header, expected.header) = row();
        for (int c = 0; c < columns; ++c)
            table.aligns.append(pick(QStringList{"", "left", "center", "right"}));
        expected.aligns = table.aligns;
        const int rows = below(3);
        for (int r = 0; r < rows; ++r) {
            const auto [cells, expectedCells] = row();
            table.rows.append(cells);
            expected.rows.append(expectedCells);
        }
        add(document, table, expected);
    }

    // Images alone on their lines, either apart or as one paragraph with text lines between them.
    void addImages(Document& document)
    {
        if (chance(50)) {
            add(document, image(false, false));
            return;
        }
        const bool textBefore = chance(50);
        const bool textAfter = chance(50);
        const int count = 1 + below(2);
        if (textBefore)
            add(document, Paragraph{lineSpans()});
        for (int i = 0; i < count; ++i)
            add(document, image(textBefore || i > 0, textAfter || i + 1 < count));
        if (textAfter)
            add(document, Paragraph{lineSpans()});
    }

    // An image with its source and alt text; an embed's alt text is its caption or its target.
    ImageBlock image(bool tightBefore, bool tightAfter)
    {
        if (chance(25)) {
            const QStringList embed = pick(QList<QStringList>{{"[[x.png]]", "x.png"}, {"[[my pic.png|cap]]", "cap"},
                                                              {"[[图.png]]", "图.png"}});
            return ImageBlock{embed[0], embed[1], tightBefore, tightAfter};
        }
        const QString source = pick(QStringList{"p.png", "my pic (1).png", "a%41.png", "图/中.png",
                                                "https://e.org/a_(b).png", "a\\b&amp;.png", "", "<x>.png"});
        return ImageBlock{source, chance(30) ? QString() : text(3, false), tightBefore, tightAfter};
    }

    QString codeText()
    {
        QStringList lines;
        const int count = below(5);
        for (int i = 0; i < count; ++i)
            lines.append(pick(QStringList{"```", "~~~", "  ````js", "x = a[i][j];", "", "    indented",
                                          "`inline` and ~~~~", "中文 # not a heading", "- [ ] item", "</div>"}));
        return lines.join(QLatin1Char('\n'));
    }

    // Spans on one line that starts with a word.
    Spans lineSpans()
    {
        Spans result{Span{word()}};
        for (const Span& span : spans(false, 3))
            result.append(oneLine({span}));
        return normalize(result);
    }

    // A run of spans; with `nonEmpty`, its text is not empty.
    Spans spans(bool nonEmpty, int most = 6)
    {
        Spans result;
        const int count = (nonEmpty ? 1 : 0) + below(most);
        for (int i = 0; i < count; ++i)
            addSpan(result);
        result = normalize(result);
        if (nonEmpty && result.isEmpty())
            result.append(Span{word()});
        return result;
    }

    void addSpan(Spans& out)
    {
        Span span;
        const int kind = below(100);
        if (kind < 5) {
            // A wiki link: its text is its target or an alias, without what the link syntax cannot hold.
            span.wikiTarget = pick(QStringList{"Page", "笔记 一", "a.md", "x#h"});
            span.text = chance(50) ? *span.wikiTarget : pick(QStringList{"shown", "别名", "a b"});
        } else if (kind < 8) {
            // Inline raw HTML, as the parser recognises it, after text (at the start of a block it would
            // read as an HTML block, as it did when it was written so).
            span.rawMarkdown = true;
            span.text = pick(QStringList{"<kbd>", "</kbd>", "<br>", "<sup>", "</sup>", "<!-- c -->"});
            out << Span{word()} << withMarks(span);
            return;
        } else if (kind < 10) {
            // An inline image, with text on its line so that it stays inline.
            Span before{word()};
            Span after{word()};
            span.rawMarkdown = true;
            span.text = markdownImageText();
            out << before << withMarks(span) << after;
            return;
        } else if (kind < 20) {
            // Code, though not with "]:": a link whose text starts with such code, at the start of a
            // paragraph, is a link reference definition, which nothing in the code can escape.
            span.code = true;
            span.text = text(3, false).replace(QStringLiteral("]:"), QStringLiteral("] :"));
        } else {
            span.text = text(6, true);
        }
        out.append(withMarks(span));
    }

    QString markdownImageText()
    {
        return pick(QStringList{"![a](p.png)", "![](x.png)", "![[x.png]]", "![b c](<my pic.png>)"});
    }

    Span withMarks(Span span)
    {
        span.bold = chance(20);
        span.italic = chance(20);
        span.strike = chance(12);
        span.underline = chance(10);
        if (chance(12))
            span.href = pick(QStringList{"https://e.org/a_(b)", "p.md", "a%20b", "#x", "mailto:a@b.org",
                                         "https://e.org/?q=1&r=2"});
        if (chance(10))
            span.color = pick(QStringList{"#ff0000", "#abc", "#0a0b0c"});
        if (chance(10))
            span.size = pick(QList<double>{0.5, 0.85, 1.5, 2, 3});
        return span;
    }

    QString word()
    {
        return pick(QStringList{"a", "word", "Text", "中文", "标点", "x1", "tag", "é", "𝄞"});
    }

    // Text from an alphabet rich in Markdown syntax. With `breaks`, it may hold line breaks.
    QString text(int most, bool breaks)
    {
        static const QStringList syntax{"#",  "-",  "+",  "*", "_", "`", "~", "|", "[", "]",  "(",   ")",
                                        "!",  "<",  ">",  "&", ";", "\\", "=", ".", ":", "&amp;", "&copy;", "&#35;",
                                        "1.", "2)", "10.", "# ", "- ", "> ", "---", "===", "```", "~~~", "[^1]",
                                        "[x]: y", "<b>", "*a*", "**", "~~", "__", "|-|", ":-"};
        static const QStringList blanks{" ", "  ", "\t", "    ", "\u00a0", "\u3000"};
        QString out;
        const int count = 1 + below(most);
        for (int i = 0; i < count; ++i) {
            const int kind = below(100);
            if (kind < 35)
                out += word();
            else if (kind < 65)
                out += pick(syntax);
            else if (kind < 85)
                out += pick(blanks);
            else if (kind < 90)
                out += pick(QStringList{"中", "，", "。", "“", "”", "→", "£"});
            else if (breaks)
                out += pick(QStringList{"\n", "\n", "\u2028"});
            else
                out += word();
        }
        return out;
    }

    // A heading or a cell holds one line: its breaks read back as blanks.
    static Spans oneLine(Spans spans)
    {
        for (Span& span : spans) {
            if (!span.wikiTarget)
                span.text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar(0x2028), QLatin1Char(' '));
        }
        return normalize(spans);
    }

    // A cell reads back on one line, without the blanks at its ends (in text that keeps no blanks of its
    // own: not code, a link's text or verbatim Markdown), which the writer leaves out.
    static Spans cellAsRead(const Spans& cell)
    {
        Spans spans = oneLine(cell);
        const auto trims = [](const Span& span) { return !span.code && !span.rawMarkdown && !span.href && !span.wikiTarget; };
        const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (!spans.isEmpty() && trims(spans.first())) {
            QString& text = spans.first().text;
            while (!text.isEmpty() && isBlank(text.front()))
                text.remove(0, 1);
            if (!text.isEmpty())
                break;
            spans.removeFirst();
        }
        while (!spans.isEmpty() && trims(spans.last())) {
            QString& text = spans.last().text;
            while (!text.isEmpty() && isBlank(text.back()))
                text.chop(1);
            if (!text.isEmpty())
                break;
            spans.removeLast();
        }
        return spans;
    }

private:
    std::mt19937 m_random;
    // The list of the last item of the current run of list items by depth, and that item's number.
    struct OpenList {
        bool ordered = false;
        QChar marker;
        int number = 1;
    };
    QMap<int, OpenList> m_numbers;
};

// The blocks a part of a page reads back as on the page's next load: split into source blocks, each read
// alone. (The part stands after something else: a page that begins with a rule may read as front matter,
// which the fidelity document takes care of.)
inline Blocks reload(const QString& markdown)
{
    Blocks blocks;
    for (const SourceBlock& block : splitBlocks(QLatin1Char('\n') + markdown).blocks)
        blocks += block.kind == BlockKind::content ? parseBlock(block.text) : Blocks{RawBlock{block.text}};
    return blocks;
}

// Spans without the blanks that the writer leaves out: those at the ends of the text and of its lines, and
// line breaks at the ends of the text (reading would drop them).
inline Spans withoutEdgeBlanks(Spans spans)
{
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QChar(0x2028); };
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    QString all;
    for (const Span& span : spans)
        all += span.text;
    // Which characters stay, over the whole text.
    std::vector<bool> keep(std::size_t(all.size()), true);
    int start = 0;
    while (start < all.size() && (isBlank(all.at(start)) || isBreak(all.at(start))))
        keep[std::size_t(start++)] = false;
    int end = int(all.size());
    while (end > start && (isBlank(all.at(end - 1)) || isBreak(all.at(end - 1))))
        keep[std::size_t(--end)] = false;
    for (int i = start; i < end; ++i) {
        if (!isBreak(all.at(i)))
            continue;
        for (int j = i - 1; j >= start && isBlank(all.at(j)); --j)
            keep[std::size_t(j)] = false;
        for (int j = i + 1; j < end && isBlank(all.at(j)); ++j)
            keep[std::size_t(j)] = false;
    }
    int at = 0;
    for (Span& span : spans) {
        QString text;
        for (const QChar c : span.text) {
            if (keep[std::size_t(at++)])
                text += c;
        }
        span.text = text;
    }
    return normalize(spans);
}

// Blocks compared by their debug texts, their texts without the blanks the writer leaves out (a paragraph
// or quote of nothing else is not written); a bullet's or task's number is not written, so it is left
// out, and so is whether a list is loose (a list that must hold a blank line, before an item that could
// not stand right after its parent's text, reads as loose) and its marker (one the writer chose reads as
// given).
inline QStringList describeBlocks(const Blocks& blocks)
{
    QStringList texts;
    for (Block block : blocks) {
        if (auto* item = std::get_if<ListItem>(&block)) {
            if (item->kind != ListKind::ordered)
                item->number = 1;
            item->loose = false;
            item->marker = QChar();
            item->spans = withoutEdgeBlanks(item->spans);
        } else if (auto* paragraph = std::get_if<Paragraph>(&block)) {
            paragraph->spans = withoutEdgeBlanks(paragraph->spans);
            if (paragraph->spans.isEmpty())
                continue;
        } else if (auto* quote = std::get_if<Quote>(&block)) {
            quote->spans = withoutEdgeBlanks(quote->spans);
            if (quote->spans.isEmpty())
                continue;
        } else if (auto* heading = std::get_if<Heading>(&block)) {
            heading->spans = withoutEdgeBlanks(heading->spans);
        }
        texts.append(debugText(block));
    }
    return texts;
}

// Writes the document and reads it back: empty when it reads back as expected, else a report.
inline QString roundTripFailure(const BlockGenerator::Document& document)
{
    const QString markdown = serializeBlocks(document.blocks);
    const QStringList read = describeBlocks(reload(markdown));
    const QStringList expected = describeBlocks(document.expected);
    if (read == expected)
        return QString();
    QStringList given;
    for (const Block& block : document.blocks)
        given.append(debugText(block));
    return QStringLiteral("blocks:\n  ") + given.join(QStringLiteral("\n  ")) + QStringLiteral("\nwritten:\n") + markdown
        + QStringLiteral("\nread:\n  ") + read.join(QStringLiteral("\n  "))
        + QStringLiteral("\nexpected:\n  ") + expected.join(QStringLiteral("\n  "));
}

} // namespace velumo::test
