/*
 * Measures and paints the text of a page card: a title line, two excerpt lines, and a bottom line
 * with time, format badge and folder. `pageCardTextHeight` and `paintPageCardText` build on the
 * same fonts and spacing, so a change to one has to be made in the other, or text is clipped or
 * leaves a gap. The painting functions draw into a box given by the caller, and `setUpCardList`
 * prepares a list view to show such cards.
 */
#include "ui/cards/page_card.h"

#include "ui/cards/page_text.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/palette.h"
#include "ui/widgets/screen_fonts.h"
#include "ui/widgets/scroll_bars.h"

#include <QListView>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <cmath>

namespace velumo {

namespace {

// 18.6 pixels for each excerpt line, fixed so that the card height does not depend on the excerpt
// font's own metrics.
constexpr double kExcerptLineHeight = 12 * 1.55;

QFont titleFont(const QFont& base)
{
    return sizedFont(base, 13, 600);
}
QFont excerptFont(const QFont& base)
{
    return sizedFont(base, 12);
}
QFont metaFont(const QFont& base)
{
    return sizedFont(base, 11);
}

// At least 15 pixels, so a font with small metrics does not squeeze the bottom line.
double metaLineHeight(const QFont& base)
{
    return std::max(QFontMetricsF(metaFont(base)).height(), 15.0);
}

// Two lines of the excerpt, the second cut with an ellipsis.
void paintExcerpt(QPainter& painter, const QRectF& box, const QString& text, const QFont& font)
{
    if (text.isEmpty())
        return;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    // Half of the spare height goes above the text: with a font 14 pixels high, (18.6 - 14) / 2 =
    // 2.3. The second line gets the same placing from its vertical centring.
    const double lead = (kExcerptLineHeight - metrics.height()) / 2;
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return;
    }
    // The width has to be set before the next line is created, as it decides how much text this
    // line takes and so where the next one starts.
    first.setLineWidth(box.width());
    first.setPosition(QPointF(0, lead));
    QTextLine second = layout.createLine();
    int secondStart = -1;
    if (second.isValid()) {
        second.setLineWidth(box.width());
        // The second line is laid out only to find where it begins. If that is character 40,
        // everything from 40 on is passed to `elidedText`, which adds the ellipsis if it does not
        // fit.
        secondStart = second.textStart();
    }
    layout.endLayout();
    first.draw(&painter, box.topLeft());
    if (secondStart < 0)
        return;
    const QString rest = metrics.elidedText(text.mid(secondStart), Qt::ElideRight, box.width());
    painter.setFont(font);
    painter.drawText(QRectF(box.left(), box.top() + kExcerptLineHeight, box.width(), kExcerptLineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, rest);
}

} // namespace

QFont codeFont(const QWidget* context, double pixelSize)
{
    QFont font = sizedFont(context->font(), pixelSize);
    // The mono family comes first and the fallbacks after it, for characters it lacks.
    font.setFamilies(QStringList{Fonts::mono(context)} + Fonts::monoFallback());
    return font;
}

// Title, 4, two excerpt lines, 4, bottom line: with a title 16 high and a bottom line of 15, that
// is 16 + 4 + 37.2 + 4 + 15 = 76.2. Both excerpt lines count even when the excerpt is short or
// empty, so the height depends on the font alone.
double pageCardTextHeight(const QFont& base)
{
    return std::ceil(QFontMetricsF(titleFont(base)).height()) + 4 + 2 * kExcerptLineHeight + 4 + metaLineHeight(base);
}

double paintFormatBadge(QPainter& painter, double left, double centreY, const PageFormat& format, bool selected,
                        const QColor& fill, const Palette& palette, const QFont& mono)
{
    const QString text = formatBadge(format);
    const QFontMetricsF metrics(mono);
    // Adds 4 pixels of padding and 1 of border on each side: text 20 wide gives a badge of 30.
    const double width = metrics.horizontalAdvance(text) + 8 + 2;
    const double height = metrics.height() + 2;
    const QRectF box(left, centreY - height / 2, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // On a selected card the accent is chosen to suit the card's fill, and colours the border as
    // well as the text.
    const QColor mark = selected ? palette.accentOn(fill) : palette.muted;
    painter.setPen(QPen(selected ? mark : palette.line, 1));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half a pixel, because a 1-pixel pen is centred on its path and would otherwise
    // straddle two pixel rows.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setFont(mono);
    painter.setPen(mark);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
    return width;
}

void paintPageCardText(QPainter& painter, const QRectF& box, const PageCardText& card, const Palette& palette,
                       const QWidget* context)
{
    const QFont base = context->font();
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont title = titleFont(base);
    const double titleHeight = std::ceil(QFontMetricsF(title).height());
    double left = box.left();
    if (card.icon) {
        card.icon(painter, QRectF(left, box.top() + (titleHeight - 14) / 2, 14, 14));
        left += 14 + 5;
    }
    // Set after the icon is drawn, since its callback may leave another font or pen on the
    // painter.
    painter.setFont(title);
    painter.setPen(palette.text);
    // The width stops at zero when the icon alone fills a very narrow box.
    const QRectF titleBox(left, box.top(), std::max(0.0, box.right() - left), titleHeight);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(title).elidedText(card.title, Qt::ElideRight, titleBox.width()));

    const double excerptTop = box.top() + titleHeight + 4;
    painter.setPen(palette.textSecondary);
    paintExcerpt(painter, QRectF(box.left(), excerptTop, box.width(), 2 * kExcerptLineHeight), card.excerpt, excerptFont(base));

    const QFont meta = metaFont(base);
    const QFontMetricsF metaMetrics(meta);
    const double metaTop = excerptTop + 2 * kExcerptLineHeight + 4;
    const double metaHeight = metaLineHeight(base);
    const double centre = metaTop + metaHeight / 2;
    double x = box.left();
    painter.setFont(meta);
    painter.setPen(palette.muted);
    // One extra pixel keeps rounding from clipping the last character, and the time never gets
    // more than the box's width.
    const double timeWidth = std::min(box.width(), metaMetrics.horizontalAdvance(card.time) + 1);
    painter.drawText(QRectF(x, metaTop, timeWidth, metaHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     card.time);
    x += timeWidth;
    if (card.format) {
        x += 8;
        x += paintFormatBadge(painter, x, centre, *card.format, card.selected, card.fill, palette, codeFont(context, 9.5));
    }
    // The folder takes what is left. With the box starting at 0, a time 41 wide and a badge of 30,
    // x is 41 + 8 + 30 = 79 and the folder starts at 87; if the box ends at 87 or earlier, it is
    // left out.
    if (!card.folder.isEmpty() && x + 8 < box.right()) {
        x += 8;
        painter.setFont(meta);
        painter.setPen(palette.muted);
        painter.drawText(QRectF(x, metaTop, box.right() - x, metaHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metaMetrics.elidedText(card.folder, Qt::ElideRight, box.right() - x));
    }
    painter.restore();
}

void setUpCardList(QListView* view)
{
    view->setFocusPolicy(Qt::NoFocus);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(false);
    // Lets the view measure one card and use that size for the rest, so every card in the list
    // must have the same height.
    view->setUniformItemSizes(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    // Without tracking, the view gets mouse moves only while a button is held, and cards could not
    // follow the pointer.
    view->setMouseTracking(true);
    view->setAutoFillBackground(false);
    // The viewport is a widget of its own and would still paint a background if only the view were
    // cleared.
    view->viewport()->setAutoFillBackground(false);
    themeScrollBars(view);
}

} // namespace velumo
