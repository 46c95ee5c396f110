/*
 * Turns pasted HTML into the editor's list of blocks by letting Qt parse it into a text document
 * and then walking that document. Before parsing, checkboxes are replaced by characters and a
 * style sheet plants marker formats; the walk recognises both again. The Reader goes through
 * frames and blocks in document order and appends headings, paragraphs, quotes, list items,
 * tables, images, rules and code to m_blocks. Code arrives line by line and gathers in m_code, so
 * flushCode has to run before anything else is appended, and once more at the end, to keep the
 * order and the last lines.
 */
#include "ui/wysiwyg/html_blocks.h"

#include "kit/text/text.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace velumo {

namespace {

// Qt's HTML reader keeps formats, not element names. Its style sheet marks the elements it would otherwise
// forget with properties that pasted HTML hardly ever sets: inline code and wiki links by a font family of
// their own, quotes by a word spacing that their text inherits.
const QString kCodeFamily = QStringLiteral("velumo-pasted-code");
const QString kWikiFamily = QStringLiteral("velumo-pasted-wikilink");
// Exactly 1/32, so it prints in full into the style sheet; isQuoted looks for the same value.
constexpr qreal kQuoteSpacing = 0.03125;
// Built from the constants above, which must stay defined before it: globals of one source file
// are initialised in order.
const QString kStyleSheet = QStringLiteral("code, kbd, samp, tt { font-family: %1 }\n"
                                           ".wikilink { font-family: %2 }\n"
                                           "blockquote { word-spacing: %3px }\n"
                                           "del, s, strike { text-decoration: line-through }\n")
                                .arg(kCodeFamily, kWikiFamily, QString::number(kQuoteSpacing));

const QString kUnchecked = QStringLiteral("\u2610 ");
const QString kChecked = QStringLiteral("\u2611 ");

// A document that loads no resources (images, style sheets) named by the HTML.
class PastedDocument : public QTextDocument {
protected:
    // Image names are read from the text formats, so the reader does not need the pictures
    // themselves.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Checkboxes (the task lists of exported pages) become the box characters that mark a task item, since
// the reader drops form fields.
QString withCheckboxes(const QString& html)
{
    static const QRegularExpression input(QStringLiteral("<input\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression checkbox(QStringLiteral("\\btype\\s*=\\s*[\"']?checkbox\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression checked(QStringLiteral("\\bchecked\\b"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    // Copies the text between the tags and swaps each tag: a checked checkbox becomes U+2611 and a
    // blank, an unchecked one U+2610 and a blank, and other inputs vanish. listItem later turns
    // the character into a task item.
    for (auto it = input.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += html.mid(from, match.capturedStart() - from);
        const QString tag = match.captured();
        if (checkbox.match(tag).hasMatch())
            out += checked.match(tag).hasMatch() ? kChecked : kUnchecked;
        from = match.capturedEnd();
    }
    return out + html.mid(from);
}

bool isWebAddress(const QString& source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isCode(const QTextCharFormat& format)
{
    // The whole family list is searched, so the marker counts even where it is not the first
    // family.
    return format.fontFamilies().toStringList().contains(kCodeFamily) || format.fontFamily() == kCodeFamily;
}

bool isWiki(const QTextCharFormat& format)
{
    return format.fontFamilies().toStringList().contains(kWikiFamily) || format.fontFamily() == kWikiFamily;
}

bool isQuoted(const QTextBlock& block)
{
    if (block.blockFormat().hasProperty(QTextFormat::BlockQuoteLevel))
        return true;
    // One fragment with the marker spacing is enough. Text with the usual spacing of 0 cannot
    // match, as qFuzzyCompare finds 0 equal only to 0.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (qFuzzyCompare(it.fragment().charFormat().fontWordSpacing(), kQuoteSpacing))
            return true;
    }
    return false;
}

// Drops blanks (and line breaks) at both ends of the spans' text.
Spans trimmed(Spans spans)
{
    const auto blank = [](QChar c) { return kit::isJsSpace(c.unicode()) || c == QChar(0x2028); };
    // Spans that become empty are removed and the next one is trimmed in turn, so the result is
    // either empty or starts and ends with a character that is not blank. The spans " " and "a "
    // become the single span "a".
    while (!spans.isEmpty()) {
        QString& text = spans.first().text;
        qsizetype start = 0;
        while (start < text.size() && blank(text.at(start)))
            ++start;
        text.remove(0, start);
        if (!text.isEmpty())
            break;
        spans.removeFirst();
    }
    while (!spans.isEmpty()) {
        QString& text = spans.last().text;
        qsizetype end = text.size();
        while (end > 0 && blank(text.at(end - 1)))
            --end;
        text.truncate(end);
        if (!text.isEmpty())
            break;
        spans.removeLast();
    }
    return spans;
}

// Neighbouring wiki-link runs are one link, whose target is their text.
void joinWikiLinks(Spans& spans)
{
    // A link with mixed formatting arrives as several spans, which spansOf has marked with an
    // empty target. "Foo " and a bold "Bar" both get the target "Foo Bar"; a link of blanks only
    // loses its mark and stays plain text.
    for (qsizetype i = 0; i < spans.size();) {
        if (!spans[i].wikiTarget) {
            ++i;
            continue;
        }
        qsizetype end = i;
        QString text;
        while (end < spans.size() && spans[end].wikiTarget)
            text += spans[end++].text;
        const QString target = kit::trimBlank(text);
        for (qsizetype k = i; k < end; ++k) {
            if (target.isEmpty())
                spans[k].wikiTarget.reset();
            else
                spans[k].wikiTarget = target;
        }
        i = end;
    }
}

// Walks one document and collects its blocks. m_blocks is not cleared between calls of read, so
// each document needs a new Reader.
class Reader {
public:
    explicit Reader(PastedImageSource imageSource) : m_imageSource(std::move(imageSource)) {}

    Blocks read(const QTextDocument& document)
    {
        frame(*document.rootFrame());
        // Code at the very end of the document has no later block to flush it.
        flushCode();
        return m_blocks;
    }

private:
    void frame(const QTextFrame& frame)
    {
        for (auto it = frame.begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* child = it.currentFrame()) {
                // Lines of code before a table or an inner frame must come out ahead of its
                // content.
                flushCode();
                if (const auto* table = qobject_cast<const QTextTable*>(child))
                    this->table(*table);
                else
                    this->frame(*child);
            } else {
                block(it.currentBlock());
            }
        }
    }

    // The spans of a block; `plainWeight` leaves bold out (headings and header cells are bold anyway).
    static Spans spansOf(const QTextBlock& block, bool plainWeight)
    {
        Spans spans;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat())
                continue;
            Span span;
            span.text = fragment.text();
            // Qt puts this character into the text in place of an embedded object such as an
            // image.
            span.text.remove(QChar::ObjectReplacementCharacter);
            span.bold = !plainWeight && format.fontWeight() >= QFont::DemiBold;
            span.italic = format.fontItalic();
            span.strike = format.fontStrikeOut();
            // Links are usually drawn underlined, so an underline on an anchor is not taken as
            // formatting of its own.
            span.underline = format.fontUnderline() && !format.isAnchor();
            span.code = isCode(format);
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                span.href = format.anchorHref();
            // The empty target is only a mark that joinWikiLinks, called below, fills in or
            // removes.
            if (isWiki(format))
                span.wikiTarget = QString();
            spans.append(span);
        }
        joinWikiLinks(spans);
        return normalize(trimmed(spans));
    }

    // The sources of the images a block holds, but for embedded (data:) ones.
    static QStringList imagesOf(const QTextBlock& block)
    {
        QStringList sources;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const QString source = format.isImageFormat() ? format.toImageFormat().name() : QString();
            if (!source.isEmpty() && !source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                sources.append(source);
        }
        return sources;
    }

    // An image as a block of its own, or as a link to it where it has no source the page can show.
    void image(const QString& source)
    {
        // When a source function is given, its answer is final, even for a web address; without
        // one, only http and https sources are shown.
        const std::optional<QString> shown = m_imageSource ? m_imageSource(source)
            : isWebAddress(source) ? std::optional<QString>(source) : std::nullopt;
        if (shown) {
            m_blocks.append(ImageBlock{*shown, QString()});
            return;
        }
        Span link;
        const QString name = QUrl(source).fileName();
        // A source ending in "pics/cat.png" gives a link reading "cat.png"; one that ends in a
        // slash has no file name and is shown in full.
        link.text = name.isEmpty() ? source : name;
        link.href = source;
        m_blocks.append(Paragraph{{link}});
    }

    void block(const QTextBlock& block)
    {
        // A block of images alone is those images; the images of a block with text follow it.
        const QStringList images = imagesOf(block);
        QString text = block.text();
        text.remove(QChar::ObjectReplacementCharacter);
        // A block without listed images goes to text() even when it is empty, since blank lines of
        // code, rules and empty list items are all handled there.
        if (images.isEmpty() || !kit::trimBlank(text).isEmpty())
            this->text(block);
        if (images.isEmpty())
            return;
        // An image block in the middle of code ends it, so the lines read so far are written out
        // first.
        flushCode();
        for (const QString& source : images)
            image(source);
    }

    void text(const QTextBlock& block)
    {
        const QTextBlockFormat format = block.blockFormat();
        // Qt makes every line of preformatted text a block of its own with this flag. The lines
        // are only collected here, without a flush, so that neighbours end up in one code block.
        // Inside a list they are treated as item text instead.
        if (format.nonBreakableLines() && !block.textList()) {
            QString line = block.text();
            // Qt stores a line break within a block as U+2028.
            line.replace(QChar(0x2028), QLatin1Char('\n'));
            m_code.append(line);
            return;
        }
        flushCode();
        // A horizontal rule reaches the document as an empty block with this property, so it must
        // be caught before empty blocks are dropped.
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            m_blocks.append(Rule());
            return;
        }
        const int level = format.headingLevel();
        Spans spans = spansOf(block, level > 0);
        // Lists come before the check for empty text, so an item without text is still kept.
        if (const QTextList* list = block.textList()) {
            listItem(*list, block, std::move(spans));
            return;
        }
        if (spans.isEmpty())
            return;
        if (level > 0)
            m_blocks.append(Heading{std::min(level, 6), spans});
        else if (isQuoted(block))
            m_blocks.append(Quote{spans});
        else
            m_blocks.append(Paragraph{spans});
    }

    void listItem(const QTextList& list, const QTextBlock& block, Spans spans)
    {
        const QTextListFormat::Style style = list.format().style();
        const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
            || style == QTextListFormat::ListSquare;
        ListItem item;
        item.kind = bullet ? ListKind::bullet : ListKind::ordered;
        // Qt counts the indent of an outermost list as 1, the blocks count from 0; the maximum
        // keeps a list with indent 0 from going negative.
        item.indent = std::max(0, list.format().indent() - 1);
        // itemNumber counts from 0, so the first item gets number 1.
        item.number = list.itemNumber(block) + 1;
        const QString text = plain(spans);
        for (const QString& box : {kUnchecked, kChecked}) {
            // Only bulleted items can become tasks. "☑ Buy milk" gives a checked task: the box is
            // removed as one character and the trimming takes the blank after it. The first span
            // holds the box, because spansOf leaves no blank or empty text at the front.
            if (bullet && text.startsWith(box.trimmed())) {
                item.kind = ListKind::task;
                item.checked = box == kChecked;
                spans.first().text.remove(0, 1);
                spans = normalize(trimmed(spans));
            }
        }
        item.spans = spans;
        m_blocks.append(item);
    }

    void table(const QTextTable& table)
    {
        const int headerRows = table.format().headerRowCount();
        QList<QList<Spans>> rows;
        QStringList aligns;
        for (int row = 0; row < table.rows(); ++row) {
            QList<Spans> cells;
            for (int column = 0; column < table.columns(); ++column) {
                const QTextTableCell cell = table.cellAt(row, column);
                Spans spans;
                // A merged cell is returned for every position it covers. Its text is taken only
                // at its top left position and the others stay empty, so a cell "Total" over two
                // columns gives "Total" and "", and all rows keep the same length.
                if (cell.row() == row && cell.column() == column) {
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        const QTextBlock block = it.currentBlock();
                        // The iterator stands on an inner frame here, not on a block.
                        if (!block.isValid())
                            continue;
                        Spans part = spansOf(block, row < headerRows);
                        // A table cell holds a single line of spans, so its paragraphs "a" and "b"
                        // are joined as "a b".
                        if (!spans.isEmpty() && !part.isEmpty())
                            spans.append(Span{QStringLiteral(" ")});
                        spans += part;
                    }
                }
                cells.append(normalize(spans));
                // The first row alone sets the alignments, one entry for each column; without
                // marked header rows the entries are empty.
                if (row == 0) {
                    const Qt::Alignment align = cell.firstCursorPosition().blockFormat().alignment();
                    aligns.append(headerRows == 0          ? QString()
                                      : align & Qt::AlignLeft  ? QStringLiteral("left")
                                      : align & Qt::AlignRight ? QStringLiteral("right")
                                                               : QString());
                }
            }
            rows.append(cells);
        }
        if (rows.isEmpty())
            return;
        TableBlock block;
        // The first row becomes the header whether or not the HTML marked one; further header rows
        // go to the body.
        block.header = rows.takeFirst();
        block.rows = rows;
        block.aligns = aligns;
        m_blocks.append(block);
    }

    void flushCode()
    {
        // Only empty lines at the end are dropped; those between lines stay. The lines "a", "",
        // "b", "" become "a", an empty line and "b". If nothing is left, no block is added, so
        // extra calls do no harm.
        while (!m_code.isEmpty() && m_code.last().isEmpty())
            m_code.removeLast();
        if (!m_code.isEmpty())
            m_blocks.append(CodeBlock{QString(), m_code.join(QLatin1Char('\n'))});
        m_code.clear();
    }

    PastedImageSource m_imageSource;
    Blocks m_blocks;
    // The lines of the code block being read.
    QStringList m_code;
};

} // namespace

Blocks htmlBlocks(const QString& html, const PastedImageSource& imageSource)
{
    PastedDocument document;
    // The sheet must be set before the HTML, as Qt applies it while parsing and not to content
    // already there.
    document.setDefaultStyleSheet(kStyleSheet);
    document.setHtml(withCheckboxes(html));
    return Reader(imageSource).read(document);
}

} // namespace velumo
