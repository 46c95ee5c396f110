/*
 * Turns the Markdown nodes of one chunk into blocks that can be laid out and painted.
 * buildReadingChunk() runs a Builder over the top-level nodes: code gets a document that does not
 * wrap, a rule gets a height alone, and the rest flows into a wrapped text document. Along the way
 * the builder collects the images with their positions and the actions behind links, which anchors
 * refer to by number. The functions at the end read that information back from a finished
 * document: list markers, image rectangles and action numbers. They rely on the properties and
 * anchor prefix which the builder writes.
 */
#include "ui/reading/reading_chunk.h"

#include "kit/highlight/syntax_highlight.h"
#include "kit/richtext/view/image_cache.h"
#include "l10n/l.h"
#include "ui/editor/source_text_style.h"
#include "ui/reading/reading_context.h"
#include "ui/reading/reading_style.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace velumo {

namespace md = kit::markdown;

// These members are defined here because destroying or replacing a block's document needs the
// complete QTextDocument type.
ReadingBlock::ReadingBlock() = default;
ReadingBlock::ReadingBlock(ReadingBlock&&) noexcept = default;
ReadingBlock& ReadingBlock::operator=(ReadingBlock&&) noexcept = default;
ReadingBlock::~ReadingBlock() = default;

namespace {

constexpr qreal kCodePadding = 12;
constexpr qreal kCodeMargin = 4;
constexpr qreal kCodeScrollRoom = 8;   // below the code when it scrolls sideways: the scroll bar
// Border and space add up to 17 pixels, used both as the inset of a top-level quote and as the
// extra indent of a nested one.
constexpr qreal kQuoteBorder = 3;
constexpr qreal kQuoteSpace = 14;
constexpr qreal kListIndent = 24;

// Anchors carry a number behind this prefix instead of an address. addAction() writes it and
// readingActionOf() reads it, so both must use the same constant.
const QString kActionPrefix = QStringLiteral("action:");
// A block property of our own, numbered above Qt's range so that it cannot collide with a built-in
// one. It holds the marker's text.
constexpr int kMarkerProperty = QTextFormat::UserProperty + 1;

enum class Icon { globe, brokenImage };

void drawIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.4));
    painter.setBrush(Qt::NoBrush);
    // Pulls the shape in from the box, so that the pen, which straddles the outline, stays inside
    // it.
    const QRectF r = box.adjusted(1.5, 1.5, -1.5, -1.5);
    if (icon == Icon::globe) {
        painter.drawEllipse(r);
        painter.drawEllipse(QRectF(r.center().x() - r.width() / 4, r.top(), r.width() / 2, r.height()));
        painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    } else {
        painter.drawRoundedRect(r, 2, 2);
        QPainterPath crack;
        crack.moveTo(r.left() + r.width() * 0.55, r.top());
        crack.lineTo(r.left() + r.width() * 0.4, r.center().y());
        crack.lineTo(r.left() + r.width() * 0.6, r.center().y() + 1);
        crack.lineTo(r.left() + r.width() * 0.45, r.bottom());
        painter.setPen(QPen(color, 1.2));
        painter.drawPath(crack);
    }
    painter.restore();
}

// A small bordered box with an icon and a text, drawn into an image for the text document.
QImage placeholderImage(Icon icon, const QString& text, const ReadingStyle& style, qreal ratio, qreal maxWidth)
{
    QFont font = fontOfPixelSize(style.body, 13);
    const QFontMetricsF metrics(font);
    // The parts around the text take 42 pixels, so a limit of maxWidth - 50 keeps the box within
    // the width: at 300 the text gets at most 250 and the box 292. Below a width of 90 the minimum
    // of 40 wins.
    const qreal textWidth = std::min(metrics.horizontalAdvance(text), std::max<qreal>(40, maxWidth - 50));
    const QSizeF size(10 + 16 + 6 + textWidth + 10, 6 + std::max<qreal>(16, metrics.height()) + 6);
    // The image is allocated in device pixels, and the ratio set on it lets the painting below use
    // logical ones. A box of 100 by 28 at ratio 2 takes 200 by 56 pixels.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.colors().line, 1));
    // The half-pixel offset puts the one-pixel line on whole pixels instead of spreading it over
    // two.
    painter.drawRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 4, 4);
    drawIcon(painter, icon, QRectF(10, (size.height() - 16) / 2, 16, 16), style.colors().muted);
    painter.setFont(font);
    painter.setPen(style.colors().muted);
    // The text starts at 32: the 10 pixel margin, the 16 pixel icon and the gap of 6. Eliding in
    // the middle keeps both ends of a long address or path readable.
    painter.drawText(QRectF(32, 0, textWidth, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text, Qt::ElideMiddle, textWidth));
    return image;
}

QString plainText(QString text)
{
    // A soft line break reads as a space; the document must not split the block there.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A carriage return would split the block as well. A CR LF pair ends up as two spaces.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Fills one ReadingChunkBuild. m_document and m_cursor belong to the text block being written, and
// the helpers insert at that cursor, so textBlock() has to set them before it calls any of them.
class Builder {
public:
    Builder(const ReadingChunkInput& input, ReadingChunkBuild& out) : m_in(input), m_out(out) {}

    void topLevel(const md::Node& node)
    {
        if (node.tag() == QLatin1String("pre")) {
            codeBlock(node);
        } else if (node.tag() == QLatin1String("hr")) {
            // A rule has no document, so code that goes through the blocks must look at the kind
            // before it uses one.
            ReadingBlock block;
            block.kind = ReadingBlock::Kind::rule;
            block.height = 1;
            m_out.blocks.push_back(std::move(block));
        } else {
            textBlock(node);
        }
    }

private:
    // What nested blocks inherit. Each level changes its own copy, so the outer values are back in
    // force as soon as a nested call returns.
    struct Scope {
        int listDepth = 0;
        qreal indent = 0;
        bool quoted = false;
    };

    void textBlock(const md::Node& node)
    {
        ReadingBlock block;
        block.document = newDocument();
        const bool quote = node.tag() == QLatin1String("blockquote");
        block.quote = quote;
        // An outermost quote is moved in as a whole block, so its scope starts at indent 0. Adding
        // the 17 pixels to the scope too would indent the text twice.
        block.insetLeft = quote ? kQuoteBorder + kQuoteSpace : 0;
        m_document = block.document.get();
        m_cursor = QTextCursor(m_document);
        m_fresh = true;
        // The quote's children are written straight away instead of passing the node to
        // blockNode(), which would treat it as a nested quote and indent it again.
        if (quote)
            blocks(node.children(), Scope{0, 0, true});
        else
            blockNode(node, Scope{});
        // The width must be set before the height is read, since wrapping decides the height. It
        // is kept at 1 or more because Qt takes a negative width as no wrapping at all. In a chunk
        // 600 wide, a quote gets 583.
        m_document->setTextWidth(std::max<qreal>(1, m_in.width - block.insetLeft));
        block.height = m_document->size().height();
        // The block is appended only after it is filled: image() takes the current number of
        // blocks as the index this one will get.
        m_out.blocks.push_back(std::move(block));
    }

    std::unique_ptr<QTextDocument> newDocument() const
    {
        auto document = std::make_unique<QTextDocument>();
        // Without this, Qt's default document margin would shift the text and add to the measured
        // height.
        document->setDocumentMargin(0);
        document->setDefaultFont(m_in.style.body);
        document->setUndoRedoEnabled(false);
        return document;
    }

    void blocks(const md::NodeList& nodes, const Scope& scope)
    {
        for (const md::Node& node : nodes)
            blockNode(node, scope);
    }

    QTextCharFormat baseFormat(const Scope& scope) const
    {
        QTextCharFormat format = m_in.style.bodyFormat();
        if (scope.quoted)
            format.setForeground(m_in.style.colors().textSecondary);
        return format;
    }

    // Starts a new paragraph (the document's first one is there already).
    void newParagraph(QTextBlockFormat format, const QTextCharFormat& charFormat)
    {
        // A new QTextDocument already holds one empty block. The first paragraph takes it over;
        // inserting another would leave a blank line at the top.
        if (m_fresh) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(charFormat);
            m_fresh = false;
        } else {
            // New paragraphs go to the end of the document, wherever the cursor was left.
            m_cursor.movePosition(QTextCursor::End);
            m_cursor.insertBlock(format, charFormat);
        }
    }

    static QTextBlockFormat paragraphFormat(const Scope& scope, qreal lineHeight)
    {
        QTextBlockFormat format;
        // A minimum rather than a fixed height, so that a line grows when it holds an image or
        // larger text.
        format.setLineHeight(lineHeight, QTextBlockFormat::MinimumHeight);
        format.setLeftMargin(scope.indent);
        format.setBottomMargin(kReadingBlockSpacing / 2);
        return format;
    }

    // Writes one node at the end of the current document. Containers call back into this method
    // with a changed scope, which is how quotes and lists nest to any depth.
    void blockNode(const md::Node& node, const Scope& scope)
    {
        const QString& tag = node.tag();
        if (node.isText()) {
            // An HTML block: shown as its text.
            newParagraph(paragraphFormat(scope, kReadingBodySize * kReadingBodyLineHeight), baseFormat(scope));
            QString text = node.characters();
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            // Line separators keep the lines in one paragraph; plain newlines would start a new
            // block for each, with its own spacing.
            m_cursor.insertText(text.replace(QLatin1Char('\n'), QChar::LineSeparator), baseFormat(scope));
        } else if (tag == QLatin1String("p")) {
            newParagraph(paragraphFormat(scope, kReadingBodySize * kReadingBodyLineHeight), baseFormat(scope));
            inlines(node.children(), baseFormat(scope));
        } else if (tag.size() == 2 && tag.at(0) == QLatin1Char('h') && tag.at(1) >= QLatin1Char('1')
                   && tag.at(1) <= QLatin1Char('6')) {
            // The tag \"hr\" has two characters as well, but fails the digit test above and
            // reaches its own branch further down.
            const int level = tag.at(1).digitValue();
            QTextCharFormat format = m_in.style.headingFormat(level);
            newParagraph(paragraphFormat(scope, readingHeadingSize(level) * 1.5), format);
            inlines(node.children(), format);
        } else if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
            list(node, scope);
        } else if (tag == QLatin1String("blockquote")) {
            // A quote inside other content stays in the same document, so it shows as 17 more
            // pixels of indent and the secondary text colour.
            Scope inner = scope;
            inner.quoted = true;
            inner.indent += kQuoteBorder + kQuoteSpace;
            blocks(node.children(), inner);
        } else if (tag == QLatin1String("table")) {
            table(node, scope);
        } else if (tag == QLatin1String("pre")) {
            nestedCode(node, scope);
        } else if (tag == QLatin1String("hr")) {
            // An empty paragraph that carries Qt's ruler property, because a separate rule block
            // cannot stand in the middle of a text document.
            QTextBlockFormat format = paragraphFormat(scope, kReadingBodySize);
            format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
            newParagraph(format, baseFormat(scope));
        } else {
            // Inline content standing where a block is expected.
            newParagraph(paragraphFormat(scope, kReadingBodySize * kReadingBodyLineHeight), baseFormat(scope));
            inlineNode(node, baseFormat(scope));
        }
    }

    void list(const md::Node& node, const Scope& scope)
    {
        // Markers are a block property painted in the margin (in the muted colour, which Qt's list bullets
        // do not take, and from any start number, which Qt 5's lists lack), so they stay out of selections
        // and copies.
        const bool ordered = node.tag() == QLatin1String("ol");
        static const QString bullets[] = {QStringLiteral("•"), QStringLiteral("◦"), QStringLiteral("▪")};
        bool numbered = false;
        // A missing or unreadable start attribute leaves numbered false and the list begins at 1.
        // A start of 0 is a valid number and is kept.
        int number = ordered ? node.attribute(QStringLiteral("start")).toInt(&numbered) : 0;
        if (ordered && !numbered)
            number = 1;
        Scope inner = scope;
        inner.listDepth += 1;
        inner.indent += kListIndent;
        // The muted colour goes into the paragraph's own character format, where
        // paintReadingMarkers() finds it. The item's text is inserted with baseFormat() and is not
        // affected.
        QTextCharFormat bullet = baseFormat(scope);
        bullet.setForeground(m_in.style.colors().muted);
        for (const md::Node& item : node.children()) {
            if (item.tag() != QLatin1String("li"))
                continue;
            QTextBlockFormat blockFormat = paragraphFormat(inner, kReadingBodySize * kReadingBodyLineHeight);
            // A task item shows its check box instead of a marker.
            if (item.attribute(QStringLiteral("class")) != QLatin1String("task-list-item"))
                blockFormat.setProperty(kMarkerProperty, ordered ? QString(QString::number(number) + QLatin1Char('.'))
                                                                 : bullets[scope.listDepth % 3]);
            // Task items count too, although they show no number: an ordered list whose second
            // item is a task shows 1., a check box, then 3.
            ++number;
            // The paragraph is opened before the children are looked at, so an item without
            // content still has a line for its marker.
            newParagraph(blockFormat, bullet);
            // The item's first paragraph shares the bullet's line; later blocks stand below it, indented.
            bool lineUsed = false;
            for (const md::Node& child : item.children()) {
                if (!isBlock(child)) {
                    inlineNode(child, baseFormat(scope));
                } else if (!lineUsed && child.tag() == QLatin1String("p")) {
                    // Written into the paragraph that is already open. blockNode() would begin
                    // another one and leave the marker alone on its line.
                    inlines(child.children(), baseFormat(scope));
                } else {
                    blockNode(child, inner);
                }
                lineUsed = true;
            }
        }
    }

    // Text nodes and tags outside this list count as inline, so list() writes them on the current
    // line instead of starting a paragraph.
    static bool isBlock(const md::Node& node)
    {
        static const QStringList tags{QStringLiteral("p"), QStringLiteral("ul"), QStringLiteral("ol"),
                                      QStringLiteral("pre"), QStringLiteral("blockquote"), QStringLiteral("table"),
                                      QStringLiteral("hr"), QStringLiteral("h1"), QStringLiteral("h2"),
                                      QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
                                      QStringLiteral("h6")};
        return node.isElement() && tags.contains(node.tag());
    }

    // Works in two passes, because insertTable() needs the number of rows and columns before any
    // cell can be filled.
    void table(const md::Node& node, const Scope& scope)
    {
        struct Cell {
            const md::Node* node;
            bool head;
        };
        std::vector<std::vector<Cell>> rows;
        int columns = 0;
        for (const md::Node& section : node.children()) {
            const bool head = section.tag() == QLatin1String("thead");
            for (const md::Node& row : section.children()) {
                std::vector<Cell> cells;
                for (const md::Node& cell : row.children())
                    if (cell.isElement())
                        cells.push_back({&cell, head});
                // The longest row sets the number of columns. With rows of 3 and 2 cells the table
                // has 3 columns, and the last cell of the second row stays empty.
                columns = std::max(columns, int(cells.size()));
                rows.push_back(std::move(cells));
            }
        }
        // Leaves before a paragraph is opened, so an empty table adds no blank space.
        if (rows.empty() || columns == 0)
            return;
        // insertTable() works at the cursor, so it first gets a paragraph of its own at the end
        // instead of the end of the preceding text.
        newParagraph(paragraphFormat(scope, kReadingTableSize), baseFormat(scope));
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderBrush(m_in.style.colors().line);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(6);
        format.setCellSpacing(0);
        format.setLeftMargin(scope.indent);
        format.setBottomMargin(kReadingBlockSpacing / 2);
        QTextTable* table = m_cursor.insertTable(int(rows.size()), columns, format);
        for (int r = 0; r < int(rows.size()); ++r) {
            for (int c = 0; c < int(rows[r].size()); ++c) {
                const Cell& cell = rows[r][c];
                QTextCharFormat text = baseFormat(scope);
                QTextCharFormat sized = text;
                setPixelSize(sized, kReadingTableSize);
                text.merge(sized);
                if (cell.head)
                    text.setFontWeight(QFont::DemiBold);
                // inlines() writes at m_cursor, so moving the cursor into the cell is what directs
                // the content there.
                m_cursor = table->cellAt(r, c).firstCursorPosition();
                const QString align = cell.node->attribute(QStringLiteral("style"));
                QTextBlockFormat blockFormat;
                blockFormat.setLineHeight(kReadingTableSize * 1.5, QTextBlockFormat::MinimumHeight);
                // The alignment is found by searching the style text for a word; a cell with
                // neither word is aligned left.
                blockFormat.setAlignment(align.contains(QLatin1String("center")) ? Qt::AlignHCenter
                                         : align.contains(QLatin1String("right")) ? Qt::AlignRight
                                                                                   : Qt::AlignLeft);
                m_cursor.setBlockFormat(blockFormat);
                inlines(cell.node->children(), text);
            }
        }
        // Takes the cursor out of the last cell, so that whatever is inserted next lands below the
        // table.
        m_cursor.movePosition(QTextCursor::End);
    }

    // Code inside a list or quote remains part of the surrounding document. It is a single
    // paragraph with line separators and a background, without the highlighting and the sideways
    // scrolling of codeBlock().
    void nestedCode(const md::Node& node, const Scope& scope)
    {
        QString code = node.textContent();
        // Drops just the newline that closes the code; further empty lines at its end are kept.
        if (code.endsWith(QLatin1Char('\n')))
            code.chop(1);
        QTextBlockFormat format = paragraphFormat(scope, kReadingCodeSize * kReadingCodeLineHeight);
        format.setBackground(m_in.style.colors().codeBg);
        format.setNonBreakableLines(true);
        newParagraph(format, m_in.style.codeFormat());
        m_cursor.insertText(code.replace(QLatin1Char('\n'), QChar::LineSeparator), m_in.style.codeFormat());
    }

    void inlines(const md::NodeList& nodes, const QTextCharFormat& format)
    {
        for (const md::Node& node : nodes)
            inlineNode(node, format);
    }

    // Stores the action and returns the anchor text for it: the third action of a chunk gets
    // \"action:2\". Numbers start again in each build, so an anchor means something only together
    // with the actions of its own chunk.
    QString addAction(std::function<void()> action)
    {
        m_out.actions.push_back(std::move(action));
        return kActionPrefix + QString::number(m_out.actions.size() - 1);
    }

    // The format is passed by value, so nested tags add up while siblings stay untouched: strong
    // inside em gives bold italic. Branches that insert their own content return; the others fall
    // through to the children at the end.
    void inlineNode(const md::Node& node, QTextCharFormat format)
    {
        if (node.isText()) {
            m_cursor.insertText(plainText(node.characters()), format);
            return;
        }
        const QString& tag = node.tag();
        const Palette& colors = m_in.style.colors();
        if (tag == QLatin1String("em")) {
            format.setFontItalic(true);
        } else if (tag == QLatin1String("strong")) {
            format.setFontWeight(QFont::Bold);
        } else if (tag == QLatin1String("del")) {
            format.setFontStrikeOut(true);
        } else if (tag == QLatin1String("u")) {
            format.setFontUnderline(true);
        } else if (tag == QLatin1String("code")) {
            // Inline code starts from its own format instead of the inherited one, and any nodes
            // within it are reduced to their text.
            QTextCharFormat code = m_in.style.inlineCodeFormat();
            m_cursor.insertText(plainText(node.textContent()), code);
            return;
        } else if (tag == QLatin1String("br")) {
            m_cursor.insertText(QString(QChar::LineSeparator), format);
            return;
        } else if (tag == QLatin1String("img")) {
            image(node.attribute(QStringLiteral("src")), node.attribute(QStringLiteral("alt")));
            return;
        } else if (tag == QLatin1String("input")) {
            // The check box is an ordinary character followed by a space, so it flows and wraps
            // with the text.
            m_cursor.insertText(node.hasAttribute(QStringLiteral("checked")) ? QStringLiteral("☑ ") : QStringLiteral("☐ "), format);
            return;
        } else if (tag == QLatin1String("a")) {
            format.setForeground(colors.accent);
            const QString href = node.attribute(QStringLiteral("href"));
            if (!href.isEmpty()) {
                format.setAnchor(true);
                const ReadingContext& context = m_in.context;
                // The target is copied into the action, but the context is held by reference and
                // must outlive the actions of this build. The same goes for wiki links and web
                // images below.
                format.setAnchorHref(addAction([&context, href] { context.tapHref(href); }));
            }
        } else if (tag == QLatin1String("wikilink")) {
            const QString target = node.attribute(QStringLiteral("target"));
            // Whether the target exists is decided while building and changes only the look. Both
            // kinds get an action, so a link to a page that is not found can be tapped too.
            if (m_in.context.resolver.resolve(target)) {
                format.setForeground(colors.accent);
            } else {
                format.setForeground(colors.muted);
                format.setUnderlineStyle(QTextCharFormat::DashUnderline);
                format.setUnderlineColor(colors.muted);
            }
            format.setAnchor(true);
            const ReadingContext& context = m_in.context;
            format.setAnchorHref(addAction([&context, target] { context.tapWiki(target); }));
        } else if (tag.startsWith(QLatin1String("color:"))) {
            format.merge(styleTagFormat(tag, colors));
        } else if (tag.startsWith(QLatin1String("size:"))) {
            // Takes over just the pixel size, through setPixelSize(), whereas a colour tag is
            // merged whole.
            setPixelSize(format, pixelSizeOf(styleTagFormat(tag, colors)));
        }
        inlines(node.children(), format);
    }

    // Inserts a picture or a placeholder at the cursor. Both become an image resource of the
    // document with an explicit size, so layout and readingImageRect() treat them alike.
    void image(const QString& src, const QString& alt)
    {
        const QString label = alt.isEmpty() ? src : alt;
        const ImageSource source = m_in.context.imageSource(src);
        QImage picture;
        QString href;
        // The tool tip is the image's alt text, or a placeholder's message; assistive tools get the alt
        // text of a shown file and what a placeholder says.
        QString tip = label;
        bool shown = false;
        if (source.kind == ImageSource::Kind::web) {
            // A web image is not loaded here: a box with its label stands in for it, and becomes a
            // link when the context has a handler for external addresses.
            picture = placeholderImage(Icon::globe, label, m_in.style, m_in.devicePixelRatio, m_in.width);
            if (m_in.context.onExternal) {
                const ReadingContext& context = m_in.context;
                const QUrl url = source.url;
                href = addAction([&context, url] { context.onExternal(url); });
            }
        } else if (source.kind == ImageSource::Kind::notFound) {
            tip = m_in.texts.readingNotFound(label);
            picture = placeholderImage(Icon::brokenImage, tip, m_in.style, m_in.devicePixelRatio, m_in.width);
        } else {
            picture = m_in.images.image(m_in.context.libraryRoot + QLatin1Char('/') + source.path);
            // A null picture means that the file could not be shown; the placeholder then names
            // its path.
            shown = !picture.isNull();
            if (!shown) {
                tip = m_in.texts.readingCannotDisplay(source.path);
                picture = placeholderImage(Icon::brokenImage, tip, m_in.style, m_in.devicePixelRatio, m_in.width);
            }
        }
        // The counter runs through the whole chunk, so names do not repeat. The name is what
        // connects the image format below to this resource.
        const QString name = QStringLiteral("image:%1").arg(m_imageCount++);
        m_document->addResource(QTextDocument::ImageResource, QUrl(name), picture);
        // Converts to logical pixels, so a placeholder drawn at ratio 2 is not shown at twice its
        // size.
        QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
        // Pictures are only ever scaled down. In a chunk 600 wide there is room for 540, so one of
        // 1080 by 400 is shown at 540 by 200.
        const qreal room = std::max<qreal>(16, m_in.width - 60);
        if (size.width() > room)
            size = QSizeF(room, size.height() * room / size.width());
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(size.width());
        format.setHeight(size.height());
        format.setToolTip(tip);
        if (!href.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(href);
        }
        // Must come before the insertion, while the cursor still stands where the image's
        // character will be. A shown file without alt text gets an empty label here, although its
        // tool tip falls back to the source.
        m_out.images.push_back({int(m_out.blocks.size()), m_cursor.position(), shown ? alt : tip});
        m_cursor.insertImage(format);
    }

    void codeBlock(const md::Node& node)
    {
        QString language;
        for (const md::Node& child : node.children()) {
            if (child.isElement()) {
                // The first child element's class names the language: \"language-cpp\" gives
                // \"cpp\". A class without that prefix is used as it is.
                language = child.attribute(QStringLiteral("class"));
                const int at = language.indexOf(QLatin1String("language-"));
                if (at >= 0)
                    language.remove(at, 9);
                break;
            }
        }
        QString code = node.textContent();
        if (code.endsWith(QLatin1Char('\n')))
            code.chop(1);
        ReadingBlock block;
        block.kind = ReadingBlock::Kind::code;
        block.document = newDocument();
        QTextOption option = block.document->defaultTextOption();
        // Without wrapping and with a text width of -1, idealWidth() below is the width of the
        // longest line, which tells whether the code must scroll.
        option.setWrapMode(QTextOption::NoWrap);
        block.document->setDefaultTextOption(option);
        block.document->setDefaultFont(m_in.style.mono);
        fillCode(*block.document, code, language.toLower());
        block.document->setTextWidth(-1);
        block.codeWidth = block.document->idealWidth();
        block.insetLeft = 1 + kCodePadding;
        // From the top: 4 pixels of margin, 1 of border and 12 of padding. The same follows below
        // the text, so a document 100 high makes a block of 134, or 142 with room for the scroll
        // bar.
        block.insetTop = kCodeMargin + 1 + kCodePadding;
        block.height = block.insetTop + block.document->size().height() + kCodePadding + 1 + kCodeMargin;
        if (block.codeWidth > block.codeViewport(m_in.width))
            block.height += kCodeScrollRoom;
        m_out.blocks.push_back(std::move(block));
    }

    // Writes each line of code as a text block of its own. A language the highlighter does not
    // know leaves the pointer null, and the lines are then inserted in the base format.
    void fillCode(QTextDocument& document, const QString& code, const QString& language)
    {
        std::unique_ptr<kit::codeedit::LineHighlighter> highlighter;
        if (kit::highlight::knownLanguages().contains(language)) {
            const Palette& colors = m_in.style.colors();
            highlighter = kit::highlight::makeLineHighlighter(language, highlightTheme(colors, colors.isDark));
        }
        const QTextCharFormat base = m_in.style.codeFormat();
        QTextBlockFormat blockFormat;
        blockFormat.setLineHeight(kReadingCodeSize * kReadingCodeLineHeight, QTextBlockFormat::MinimumHeight);
        QTextCursor cursor(&document);
        cursor.setBlockFormat(blockFormat);
        // Handed from one line to the next, so that a construct spanning several lines keeps its
        // colour. The lines must therefore be processed in order.
        kit::codeedit::LineHighlighter::StatePtr state;
        QVector<QTextLayout::FormatRange> ranges;
        const QStringList lines = code.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].endsWith(QLatin1Char('\r')) ? lines[i].chopped(1) : lines[i];
            if (i > 0)
                cursor.insertBlock(blockFormat, base);
            ranges.clear();
            if (highlighter)
                state = highlighter->highlightLine(line, state, ranges);
            // The loop below walks the line from left to right and inserts the text between ranges
            // itself, so the ranges must be in order of their start.
            std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
            int at = 0;
            for (const QTextLayout::FormatRange& range : ranges) {
                // Clamping to what is already written inserts each character once, even if ranges
                // overlap or run past the line. On a line of 10, ranges 0 to 5 and 3 to 8 give 0
                // to 5, then 5 to 8, and the rest in the base format.
                const int start = std::clamp(range.start, at, int(line.size()));
                const int end = std::clamp(range.start + range.length, start, int(line.size()));
                if (start > at)
                    cursor.insertText(line.mid(at, start - at), base);
                if (end > start) {
                    QTextCharFormat format = base;
                    // Merged over the base format, so that properties the range does not set, such
                    // as the font, are kept.
                    format.merge(range.format);
                    cursor.insertText(line.mid(start, end - start), format);
                }
                at = end;
            }
            if (at < line.size())
                cursor.insertText(line.mid(at), base);
        }
    }

    const ReadingChunkInput& m_in;
    ReadingChunkBuild& m_out;
    // Not owned: it points to the document held by the block that textBlock() is filling.
    QTextDocument* m_document = nullptr;
    QTextCursor m_cursor;
    bool m_fresh = true;
    int m_imageCount = 0;
};

} // namespace

qreal ReadingBlock::codeViewport(qreal width) const
{
    // Takes the border and padding off both sides: a width of 600 leaves 574 for the code. The
    // result is never below 1.
    return std::max<qreal>(1, width - 2 * (1 + kCodePadding));
}

// Each top-level node yields exactly one block, in the same order, so block i belongs to node i.
// The actions in the result refer to input.context, which has to stay alive as long as they can be
// called.
ReadingChunkBuild buildReadingChunk(const md::NodeList& nodes, const ReadingChunkInput& input)
{
    ReadingChunkBuild build;
    Builder builder(input, build);
    for (const md::Node& node : nodes)
        builder.topLevel(node);
    return build;
}

// Returns null when there are no tags, so the caller must test the result before using it.
std::unique_ptr<QTextDocument> buildTagRow(const QStringList& tags, const ReadingStyle& style, qreal width)
{
    if (tags.isEmpty())
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    QTextCharFormat format = style.bodyFormat();
    setPixelSize(format, kReadingTagSize);
    format.setForeground(style.colors().muted);
    QTextCursor cursor(document.get());
    QTextBlockFormat block;
    block.setLineHeight(kReadingTagSize * 1.6, QTextBlockFormat::MinimumHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat gap = format;
    // 8 pixels between tags: a space stretched by letter spacing.
    const qreal space = QFontMetricsF(format.font()).horizontalAdvance(QLatin1Char(' '));
    gap.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    // The spacing is added to the space's own width: a space of 3 pixels gets 5 more. A space
    // wider than 8 is left as it is rather than narrowed.
    gap.setFontLetterSpacing(std::max<qreal>(0, 8 - space));
    for (int i = 0; i < tags.size(); ++i) {
        if (i > 0)
            cursor.insertText(QStringLiteral(" "), gap);
        // Spaces within a tag become non-breaking, so a row wraps between tags and not inside one.
        cursor.insertText(QLatin1Char('#') + QString(tags[i]).replace(QLatin1Char(' '), QChar::Nbsp), format);
    }
    document->setTextWidth(std::max<qreal>(1, width));
    return document;
}

// Empty for a paragraph without a marker, which includes task items and the later paragraphs of an
// item.
QString readingMarkerOf(const QTextBlock& block)
{
    return block.blockFormat().stringProperty(kMarkerProperty);
}

// The rectangle is in the document's own coordinates; the caller adds the place of the document.
// It is empty when the block has no lines or the position is on none of them.
QRectF readingImageRect(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return {};
    document.documentLayout()->blockBoundingRect(block); // lays the block out
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // A cursor reports the format of the character before it, so it has to stand behind the image
    // to read the image's format. The const_cast is there because QTextCursor takes a non-const
    // document; nothing is changed through it.
    cursor.setPosition(position + 1);
    const QTextImageFormat image = cursor.charFormat().toImageFormat();
    const qreal x = line.cursorToX(inBlock);
    const QPointF origin = layout->position();
    // An inline image stands on the baseline, so its top is the ascent minus its height: with an
    // ascent of 120, an image 100 high begins 20 below the top of the line.
    return QRectF(origin.x() + x, origin.y() + line.y() + line.ascent() - image.height(), image.width(), image.height());
}

// Draws what list() stored as a property. The painter and the clip must be in document
// coordinates, as the block positions are.
void paintReadingMarkers(QPainter& painter, const QTextDocument& document, const QRectF& clip)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString marker = readingMarkerOf(block);
        if (marker.isEmpty() || !block.layout() || block.layout()->lineCount() == 0)
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        // Skips blocks wholly above or below the clip, so that a long list costs little when a
        // small part is repainted.
        if (rect.bottom() < clip.top() || rect.top() > clip.bottom())
            continue;
        // Like a list marker: right-aligned, a space's width before the item's text, on its first line.
        const QTextCharFormat format = block.charFormat();
        const QFontMetricsF metrics(format.font());
        const QTextLine line = block.layout()->lineAt(0);
        const QPointF origin = block.layout()->position();
        // This right edge is shared by items of the same depth, so \"9.\" and \"10.\" end at the
        // same place and the longer one reaches further left.
        const qreal right = origin.x() + line.x() - metrics.horizontalAdvance(QLatin1Char(' '));
        const qreal baseline = origin.y() + line.y() + line.ascent();
        painter.save();
        painter.setFont(format.font());
        painter.setPen(format.foreground().color());
        painter.drawText(QPointF(right - metrics.horizontalAdvance(marker), baseline), marker);
        painter.restore();
    }
}

// The reverse of addAction(): \"action:2\" gives 2. Anchors without the prefix, or with something
// other than a number behind it, give -1.
int readingActionOf(const QString& anchor)
{
    if (!anchor.startsWith(kActionPrefix))
        return -1;
    bool ok = false;
    const int index = anchor.mid(kActionPrefix.size()).toInt(&ok);
    return ok ? index : -1;
}

} // namespace velumo
