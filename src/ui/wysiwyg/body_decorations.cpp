/*
 * Paints the theme's additions to a rich-text page: ruled paper, checkboxes, heading ornaments and
 * drop caps. BodyBlockWrapper works block by block: margins and minimumHeight reserve room,
 * hidesContent decides when a drop cap stands in for the paragraph's text, and paintBehind and
 * paintOver do the drawing. DropCapText lays the paragraph out anew as a cap, the text beside it
 * and the text below. It is built once to measure and again to paint, so both must get the same
 * width and inputs for the reserved height to fit.
 */
#include "ui/wysiwyg/body_decorations.h"

#include "kit/richtext/view/components/text_components.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace velumo {

namespace rt = kit::richtext;

namespace {

const QString kParagraph = QStringLiteral("paragraph");
const QString kHeading = QStringLiteral("heading");
constexpr qreal kOrnamentHeight = 18; // 15 × 1.2
constexpr qreal kCapGap = 6;
// Empty space above and below a drop-cap paragraph; height() counts it twice and paint() starts
// below the first.
constexpr qreal kDropCapPad = 4;
const QColor kAmber(0xEC, 0xAA, 0x0B);

// Null is accepted, so the result of previousSibling can be passed straight in for a first block.
// A heading without a level counts as level one.
bool isLevelOneHeading(const rt::Node* node)
{
    if (!node || node->type() != kHeading)
        return false;
    const rt::Value& level = node->attribute(QStringLiteral("level"));
    return level.isNull() || level.integer() == 1;
}

// Counts characters as a reader sees them, so a letter with a combining accent is one. Counting
// stops at atLeast, which spares walking a long paragraph; a result equal to atLeast means "that
// many or more".
int graphemeCount(const QString& text, int atLeast)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0 && count < atLeast)
        ++count;
    return count;
}

// The text with the drop cap's run styles: the marks, then the run's look.
QVector<QTextLayout::FormatRange> runFormats(const rt::Delta& text, int from, int to, const RunLook& look,
                                             const QString& mono)
{
    QVector<QTextLayout::FormatRange> ranges;
    int offset = 0;
    // Each run is clipped to the range from..to and shifted so that `from` becomes 0. With runs of
    // 10 and 8 code units, from 1 and to 15, the ranges are start 0 length 9 and start 9 length 5.
    for (const rt::TextInsert& run : text.inserts()) {
        const int start = std::max(offset, from);
        const int end = std::min(offset + int(run.text.size()), to);
        // Advanced before the skip below, or the runs after a skipped one would be placed too
        // early.
        offset += int(run.text.size());
        if (end <= start)
            continue;
        QTextCharFormat format;
        const rt::Attributes& a = run.attributes;
        if (a.value(QStringLiteral("bold")).isTrue())
            format.setFontWeight(QFont::Bold);
        if (a.value(QStringLiteral("italic")).isTrue())
            format.setFontItalic(true);
        if (a.value(QStringLiteral("underline")).isTrue())
            format.setFontUnderline(true);
        if (a.value(QStringLiteral("strikethrough")).isTrue())
            format.setFontStrikeOut(true);
        if (a.value(QStringLiteral("code")).isTrue())
            format.setFontFamilies({mono});
        if (look)
            look(a, format);
        ranges.append({start - from, end - start, format});
    }
    return ranges;
}

std::unique_ptr<QTextLayout> laidOut(const QString& text, const QFont& font, QVector<QTextLayout::FormatRange> formats,
                                     qreal width)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->beginLayout();
    int line = 0;
    for (QTextLine next = layout->createLine(); next.isValid(); next = layout->createLine(), ++line) {
        next.setLineWidth(width);
        next.setPosition(QPointF(0, line * DropCapText::kLineHeight + (DropCapText::kLineHeight - next.height()) / 2));
    }
    layout->endLayout();
    return layout;
}

} // namespace

// Requires a paragraph right after a level-one heading, with at least 30 visible characters and a
// letter at the start. An opening quotation mark or digit therefore rules the drop cap out. A
// surrogate pair is joined first, so letters beyond the 16-bit range are recognised too.
bool dropCapEligible(const rt::Node& node)
{
    if (node.type() != kParagraph || !isLevelOneHeading(node.previousSibling()))
        return false;
    const QString text = node.delta().plainText();
    if (text.isEmpty() || graphemeCount(text, 30) < 30)
        return false;
    const uint first = text.at(0).isHighSurrogate() && text.size() > 1
        ? QChar::surrogateToUcs4(text.at(0), text.at(1))
        : text.at(0).unicode();
    return QChar::isLetter(first);
}

// A line fills the last pixel row of each step: spacing 24 in an area 50 high gives lines at 23
// and 47. The overhangs lengthen the lines past the area's sides. A spacing of zero or less
// returns early because the loop would not end.
void paintRuledLines(QPainter& painter, const QRectF& area, qreal spacing, const QColor& color, qreal leftOverhang,
                     qreal rightOverhang)
{
    if (spacing <= 0)
        return;
    for (qreal y = spacing - 1; y < area.height(); y += spacing)
        painter.fillRect(QRectF(area.left() - leftOverhang, area.top() + y, area.width() + leftOverhang + rightOverhang, 1),
                         color);
}

// An unset colour leaves out its part, the double margin line or the grid.
void paintRuledPage(QPainter& painter, const QSizeF& size, const std::optional<QColor>& margin,
                    const std::optional<QColor>& grid, qreal spacing)
{
    if (margin) {
        painter.fillRect(QRectF(48, 0, 1, size.height()), *margin);
        painter.fillRect(QRectF(52, 0, 1, size.height()), *margin);
    }
    if (grid) {
        QColor frame = *grid;
        // The frame is the grid colour at three times its opacity, capped at full: 0.2 becomes
        // 0.6, and 0.5 becomes 1.
        frame.setAlphaF(std::min<qreal>(1, frame.alphaF() * 3));
        QPainterPath path;
        // The path runs up the left side, across the top and down the right side, so the frame
        // stays open at the bottom.
        path.moveTo(16, size.height());
        path.lineTo(16, 12);
        path.lineTo(size.width() - 16, 12);
        path.lineTo(size.width() - 16, size.height());
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(path, QPen(frame, 1.5));
        painter.restore();
        if (spacing > 0)
            for (qreal x = 16 + spacing; x < size.width() - 17; x += spacing)
                painter.fillRect(QRectF(x, 12, 1, size.height() - 12), *grid);
    }
}

void paintRuledPage(QPainter& painter, const QSizeF& size, const Palette& palette, const Deco& deco)
{
    if (!deco.ruled)
        return;
    const Ruled& ruled = *deco.ruled;
    paintRuledPage(painter, size, palette.isDark ? ruled.marginDark : ruled.marginLight,
                   palette.isDark ? ruled.gridDark : ruled.gridLight, ruled.spacing);
}

void paintThemedCheckbox(QPainter& painter, const QRectF& area, bool checked, const Palette& palette, const Deco& deco)
{
    const bool round = deco.checkStyle == CheckStyle::round;
    // The 1.5 px pen is centred on the outline, so the 12.5 px box is inset by 0.75 and covers 14
    // px in total. For an area with left edge 10 and vertical centre 10, the drawn box spans 10 to
    // 24 across and 3 to 17 down.
    const QRectF box(area.left() + 0.75, area.center().y() - 7 + 0.75, 12.5, 12.5);
    const QColor border = round ? (checked ? kAmber : palette.muted) : (deco.boldControls ? palette.text : palette.accent);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(checked ? QBrush(round ? kAmber : palette.accent) : Qt::NoBrush);
    if (round)
        painter.drawEllipse(box);
    else
        painter.drawRoundedRect(box, 1, 1);
    if (checked) {
        // A tick of size 11 centred in the box.
        const QPointF c = box.center();
        QPainterPath tick;
        tick.moveTo(c + QPointF(-3.6, 0.2));
        tick.lineTo(c + QPointF(-1.0, 2.8));
        tick.lineTo(c + QPointF(3.8, -2.4));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(round ? QColor(Qt::white) : palette.surface, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }
    painter.restore();
}

DropCapText::DropCapText(const rt::Delta& text, const Palette& palette, const BodyFont& body, const QString& monoFamily,
                         qreal maxWidth, const RunLook& look)
    : m_textColor(palette.text)
{
    // Soft line breaks ("\n") break lines here as they do in the paragraph (one code unit for one, so
    // offsets stay those of the text).
    QString plain = text.plainText();
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, plain);
    // The cap is a whole grapheme, so combining marks stay with their letter. Empty text gives a
    // cap of length 0.
    const int capLength = plain.isEmpty() ? 0 : std::max(1, int(finder.toNextBoundary()));

    QFont capFont = body.applyHeading(QFont());
    capFont.setPixelSize(qRound(2.4 * kLineHeight));
    capFont.setWeight(QFont::DemiBold);
    m_cap = std::make_unique<QTextLayout>(plain.left(capLength), capFont);
    QTextCharFormat capColor;
    capColor.setForeground(palette.accent);
    m_cap->setFormats({{0, capLength, capColor}});
    m_cap->beginLayout();
    QTextLine capLine = m_cap->createLine();
    if (capLine.isValid())
        capLine.setPosition(QPointF(0, 0));
    m_cap->endLayout();
    m_capWidth = capLine.isValid() ? capLine.naturalTextWidth() : 0;

    // Below its minimum (a very narrow page) the text beside the cap takes the whole width there is.
    maxWidth = std::max<qreal>(1, maxWidth);
    const qreal least = std::min<qreal>(40, maxWidth);
    // The lower bound is itself limited to maxWidth, since std::clamp needs its bounds in order.
    // With a cap 34 wide, a maxWidth of 300 leaves 260, 60 gives the minimum of 40, and 30 gives
    // 30.
    m_wrapWidth = std::clamp(maxWidth - m_capWidth - kCapGap, least, maxWidth);

    QFont bodyFont = body.apply(QFont());
    bodyFont.setPixelSize(15);
    const int length = int(plain.size());
    // A trial layout of everything after the cap, used to find where the third line ends; the
    // parts that are painted are laid out separately afterwards.
    auto rest = laidOut(plain.mid(capLength), bodyFont, runFormats(text, capLength, length, look, monoFamily),
                        m_wrapWidth);
    m_split = length;
    if (rest->lineCount() > 3) {
        const QTextLine third = rest->lineAt(2);
        // Line positions count from the end of the cap, hence the added capLength. With a cap of
        // 1, a third line starting at 80 and 38 long puts the split at 119.
        m_split = capLength + third.textStart() + third.textLength();
    }
    // A break that ends the third line would open an empty fourth one beside the cap.
    const int besideEnd =
        m_split < length && m_split > capLength && plain.at(m_split - 1) == QChar::LineSeparator ? m_split - 1 : m_split;
    m_beside = laidOut(plain.mid(capLength, besideEnd - capLength), bodyFont,
                       runFormats(text, capLength, besideEnd, look, monoFamily), m_wrapWidth);
    if (m_split < length) {
        // White space at the split is dropped so the lower text starts flush left. The formats are
        // cut from the same index, which keeps them on their characters.
        int from = m_split;
        while (from < length && plain.at(from).isSpace())
            ++from;
        m_below = laidOut(plain.mid(from), bodyFont, runFormats(text, from, length, look, monoFamily), maxWidth);
    }
}

DropCapText::~DropCapText() = default;

// The upper row is at least three lines high, so a short paragraph still leaves room for the cap.
// Two lines beside it and none below take three line heights plus 8; three beside and five below
// take eight plus 8.
qreal DropCapText::height() const
{
    const qreal row = std::max<qreal>(3 * kLineHeight, m_beside->lineCount() * kLineHeight);
    return kDropCapPad + row + (m_below ? m_below->lineCount() * kLineHeight : 0) + kDropCapPad;
}

void DropCapText::paint(QPainter& painter, const QPointF& topLeft) const
{
    painter.save();
    painter.setPen(m_textColor);
    const QPointF top = topLeft + QPointF(0, kDropCapPad);
    m_cap->draw(&painter, top);
    m_beside->draw(&painter, top + QPointF(m_capWidth + kCapGap, 0));
    // The offset is the same row height that height() uses; the two have to change together.
    if (m_below)
        m_below->draw(&painter, top + QPointF(0, std::max<qreal>(3 * kLineHeight, m_beside->lineCount() * kLineHeight)));
    painter.restore();
}

BodyBlockWrapper::BodyBlockWrapper(PalettePtr palette, Deco deco, BodyFont body, QString monoFamily, RunLook look)
    : m_palette(std::move(palette)), m_deco(std::move(deco)), m_body(std::move(body)), m_mono(std::move(monoFamily)),
      m_look(std::move(look))
{
}

bool BodyBlockWrapper::hasOrnament(const rt::Node& node) const
{
    return m_deco.heading.h1Ornament && isLevelOneHeading(&node);
}

bool BodyBlockWrapper::showsDropCap(const rt::Node& node) const
{
    return m_deco.heading.dropCap && dropCapEligible(node);
}

// The bottom margin makes the empty band under the heading in which paintOver draws the ornament.
QMarginsF BodyBlockWrapper::margins(const rt::Node& node, const rt::Node*) const
{
    return hasOrnament(node) ? QMarginsF(0, 0, 0, kOrnamentHeight) : QMarginsF();
}

// Returns 0 when the block needs no extra room. Otherwise the whole drop-cap text is laid out at
// this width on every call.
qreal BodyBlockWrapper::minimumHeight(const rt::Node& node, const rt::Node*, qreal width) const
{
    if (!showsDropCap(node))
        return 0;
    return DropCapText(node.delta(), *m_palette, m_body, m_mono, width, m_look).height();
}

// A block counts as inside from the selection's start through its end, both included. Normalising
// first makes a selection drawn backwards, from block 5 to block 3, cover blocks 3 to 5 as well.
bool BodyBlockWrapper::selectionInside(const std::optional<rt::Selection>& selection, int index)
{
    if (!selection)
        return false;
    const rt::Selection ordered = selection->normalized();
    const rt::Path path{index};
    return rt::comparePaths(ordered.start.path, path) <= 0 && rt::comparePaths(ordered.end.path, path) >= 0;
}

// A caret or selection in the paragraph brings back its ordinary text, as the drop cap is just
// painted and shows neither. paintOver asks the same question before it draws the cap.
bool BodyBlockWrapper::hidesContent(const rt::WrapContext& context) const
{
    return showsDropCap(context.node) && !selectionInside(context.selection, context.index);
}

void BodyBlockWrapper::paintBehind(QPainter& painter, const rt::WrapContext& context) const
{
    static const QStringList ruledTypes{QStringLiteral("paragraph"),     QStringLiteral("heading"),
                                        QStringLiteral("todo_list"),     QStringLiteral("bulleted_list"),
                                        QStringLiteral("numbered_list"), QStringLiteral("quote")};
    if (!m_deco.ruled || !ruledTypes.contains(context.node.type()))
        return;
    const Ruled& ruled = *m_deco.ruled;
    // With a grid the rules stop 16 px short of the padding's outer edge, matching the frame's
    // inset in paintRuledPage. A left padding of 60 gives an overhang of 44, or 60 without a grid.
    const qreal g = ruled.gridLight ? 16 : 0;
    const qreal left = context.style.padding.left() - g;
    const qreal right = context.style.padding.right() - g;
    paintRuledLines(painter, context.rect, ruled.spacing, m_palette->isDark ? ruled.lineDark : ruled.lineLight, left,
                    right);
}

void BodyBlockWrapper::paintOver(QPainter& painter, const rt::WrapContext& context) const
{
    if (hasOrnament(context.node)) {
        QFont font = m_body.apply(QFont());
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(m_palette->accent);
        // The band starts at the block's bottom edge, outside its rectangle, in the room reserved
        // by margins.
        const QRectF band(context.rect.left(), context.rect.bottom(), context.rect.width(), kOrnamentHeight);
        painter.drawText(band, (m_deco.heading.h1Centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                         *m_deco.heading.h1Ornament);
    }
    if (hidesContent(context)) {
        const DropCapText dropCap(context.node.delta(), *m_palette, m_body, m_mono, context.rect.width(), m_look);
        dropCap.paint(painter, context.rect.topLeft());
    }
}

} // namespace velumo
