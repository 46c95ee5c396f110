/*
 * Draws toolbar icons as vector strokes and font letters, and colours them by theme.
 * EditorIconView::paintEvent gets the tone's present palette entry through color() and hands it to
 * paintEditorIcon, which sets up the grid transform and a common pen, then runs the case for the
 * icon. The view stores no colour, so a repaint is enough to pick up a new one. ToneLabel uses the
 * same toneColor mapping but has to write the result into its widget palette, because QLabel
 * paints the text; it therefore reapplies the colour on events that can change it.
 */
#include "ui/editor/editor_icons.h"

#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velumo {

namespace {

// Lines of text in list icons: from x to 21 at each y.
void textLines(QPainter& p, qreal x, std::initializer_list<qreal> ys)
{
    for (const qreal y : ys)
        p.drawLine(QPointF(x, y), QPointF(21, y));
}

// Size is in grid units, because the painter is already scaled: 17 in a 48-pixel box gives a
// 34-pixel font. It is rounded since setPixelSize takes whole numbers. The text takes the
// painter's current pen colour, so callers set the pen first.
void letter(QPainter& p, const QString& text, int weight, bool italic, const QRectF& rect, qreal size)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(int(std::round(size)));
    font.setWeight(weight);
    font.setItalic(italic);
    p.setFont(font);
    p.drawText(rect, Qt::AlignCenter, text);
}

// The wings end dx to the side of the tip and dy above and below it, so a positive dx makes the
// head point left and a negative one right.
void arrowHead(QPainter& p, QPointF tip, qreal dx, qreal dy)
{
    QPainterPath path;
    path.moveTo(tip.x() + dx, tip.y() - dy);
    path.lineTo(tip);
    path.lineTo(tip.x() + dx, tip.y() + dy);
    p.drawPath(path);
}

} // namespace

// The save here and the restore at the end bracket every change of transform, pen, brush, font and
// hints, so a case may leave them altered, but must not return early. There is no default: an
// enumerator without a case would paint nothing.
void paintEditorIcon(QPainter& painter, EditorIcon icon, const QRectF& box, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The shorter side sets the scale, which keeps proportions in an oblong box: at 40 by 20 the
    // side is 20 and the drawing starts 10 from the left. Translating before scaling keeps that
    // offset in the caller's units.
    const qreal side = std::min(box.width(), box.height());
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 24, side / 24);
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainter& p = painter;
    const QRectF full(0, 0, 24, 24);
    switch (icon) {
    case EditorIcon::undo:
    case EditorIcon::redo: {
        // Redo is undo mirrored: x becomes 24 - x, so the arrow tip at 5 lands at 19.
        if (icon == EditorIcon::redo) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath path;
        path.moveTo(5, 9);
        path.lineTo(14.5, 9);
        // Angles start at three o'clock and a negative sweep runs clockwise, so the arc leaves the
        // top at (14.5, 9), where the line ended, and reaches the bottom at (14.5, 19). Starting
        // elsewhere would add a joining line.
        path.arcTo(QRectF(9.5, 9, 10, 10), 90, -180);
        path.lineTo(10, 19);
        p.drawPath(path);
        arrowHead(p, QPointF(5, 9), 4, 4);
        break;
    }
    case EditorIcon::magicWand:
        p.drawLine(QPointF(4, 20), QPointF(15, 9));
        p.drawLine(QPointF(13, 7), QPointF(17, 11));
        for (const QPointF& c : {QPointF(18, 4), QPointF(20.5, 12.5), QPointF(10.5, 4.5)}) {
            p.drawLine(c - QPointF(1.6, 0), c + QPointF(1.6, 0));
            p.drawLine(c - QPointF(0, 1.6), c + QPointF(0, 1.6));
        }
        break;
    case EditorIcon::bold:
        p.setPen(color);
        letter(p, QStringLiteral("B"), QFont::Bold, false, full, 17);
        break;
    case EditorIcon::italic:
        p.setPen(color);
        letter(p, QStringLiteral("I"), QFont::Normal, true, full, 17);
        break;
    case EditorIcon::underline:
        // Drawn before the letter because setPen(color) replaces the 1.8-unit round pen with a
        // plain one.
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
        p.setPen(color);
        letter(p, QStringLiteral("U"), QFont::Normal, false, QRectF(0, -1.5, 24, 22), 16);
        break;
    case EditorIcon::strikethrough:
        p.drawLine(QPointF(4, 12.5), QPointF(20, 12.5));
        p.setPen(color);
        letter(p, QStringLiteral("S"), QFont::Normal, false, full, 17);
        break;
    case EditorIcon::textColor: {
        p.fillRect(QRectF(4, 19, 16, 3), color);
        QPainterPath path;
        path.moveTo(6.5, 16);
        path.lineTo(12, 3.5);
        path.lineTo(17.5, 16);
        p.drawPath(path);
        // The bar ends on the legs: at y 11.5 the left leg has reached x of about 8.5.
        p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        break;
    }
    case EditorIcon::bulletList:
        // The pen strokes the outline as well, so a dot's radius is about 1.2 + 0.9 = 2.1 units.
        p.setBrush(color);
        for (const qreal y : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(4.5, y), 1.2, 1.2);
        p.setBrush(Qt::NoBrush);
        textLines(p, 9, {6, 12, 18});
        break;
    case EditorIcon::numberedList: {
        textLines(p, 10, {6, 12, 18});
        p.setPen(color);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(7);
        font.setBold(true);
        p.setFont(font);
        // Each 8-unit-high box is centred on its text line: 2 to 10 around 6, then 12 and 18.
        p.drawText(QRectF(1, 2, 7, 8), Qt::AlignCenter, QStringLiteral("1"));
        p.drawText(QRectF(1, 8, 7, 8), Qt::AlignCenter, QStringLiteral("2"));
        p.drawText(QRectF(1, 14, 7, 8), Qt::AlignCenter, QStringLiteral("3"));
        break;
    }
    case EditorIcon::checklist: {
        p.drawRoundedRect(QRectF(3, 3.5, 5, 5), 1, 1);
        p.drawRoundedRect(QRectF(3, 14.5, 5, 5), 1, 1);
        QPainterPath check;
        check.moveTo(3.8, 6);
        check.lineTo(5.2, 7.4);
        check.lineTo(9.5, 2.5);
        p.drawPath(check);
        textLines(p, 11, {6, 17});
        break;
    }
    case EditorIcon::quote:
        p.setBrush(color);
        for (const qreal x : {5.5, 14.5}) {
            p.drawEllipse(QPointF(x + 2, 13), 2.4, 2.4);
            QPainterPath tail;
            tail.moveTo(x - 0.2, 13);
            tail.quadTo(x - 0.2, 7, x + 4, 6);
            // Drawing a path with a brush set would fill the open curve as if it were closed, so
            // the brush is off for the tail and back on for the next dot.
            p.setBrush(Qt::NoBrush);
            p.drawPath(tail);
            p.setBrush(color);
        }
        break;
    case EditorIcon::code: {
        QPainterPath left;
        left.moveTo(8, 7);
        left.lineTo(3, 12);
        left.lineTo(8, 17);
        QPainterPath right;
        right.moveTo(16, 7);
        right.lineTo(21, 12);
        right.lineTo(16, 17);
        p.drawPath(left);
        p.drawPath(right);
        p.drawLine(QPointF(13.5, 5), QPointF(10.5, 19));
        break;
    }
    case EditorIcon::link:
        p.save();
        // With the origin at the centre, the two capsules meet at x 0 and tilt together. The
        // radius of 3.5 is half their height, which makes the ends fully round.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-10, -3.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(0, -3.5, 10, 7), 3.5, 3.5);
        p.restore();
        break;
    case EditorIcon::table:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 9.5), QPointF(21, 9.5));
        p.drawLine(QPointF(3, 15), QPointF(21, 15));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 20));
        break;
    case EditorIcon::braces: {
        for (const int side : {-1, 1}) {
            QPainterPath brace;
            const qreal x = 12 + side * 7;
            brace.moveTo(x, 4);
            brace.quadTo(x - side * 3, 4, x - side * 3, 7.5);
            brace.lineTo(x - side * 3, 10);
            brace.quadTo(x - side * 3, 12, x - side * 5, 12);
            brace.quadTo(x - side * 3, 12, x - side * 3, 14);
            brace.lineTo(x - side * 3, 16.5);
            brace.quadTo(x - side * 3, 20, x, 20);
            p.drawPath(brace);
        }
        break;
    }
    case EditorIcon::horizontalRule:
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        // The rule itself is already drawn in the full pen; the lines around it are thinner and at
        // half the colour's own alpha, so a translucent colour stays in proportion.
        pen.setWidthF(1.2);
        pen.setColor(QColor(color.red(), color.green(), color.blue(), color.alpha() / 2));
        p.setPen(pen);
        p.drawLine(QPointF(6, 6.5), QPointF(18, 6.5));
        p.drawLine(QPointF(6, 17.5), QPointF(18, 17.5));
        break;
    case EditorIcon::image: {
        p.drawRoundedRect(QRectF(3, 4.5, 18, 15), 2, 2);
        p.drawEllipse(QPointF(8.5, 9.5), 1.8, 1.8);
        QPainterPath hills;
        hills.moveTo(3.5, 18);
        hills.lineTo(10, 12.5);
        hills.lineTo(14, 16);
        hills.lineTo(16.5, 13.5);
        hills.lineTo(20.5, 17.5);
        p.drawPath(hills);
        break;
    }
    case EditorIcon::outdent:
    case EditorIcon::indent: {
        // These lines start at 11 to leave the left side free for the arrow, whose tip is at 6.5
        // for indent and 3.5 for outdent.
        textLines(p, 11, {8, 12, 16});
        p.drawLine(QPointF(3, 4), QPointF(21, 4));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
        QPainterPath arrow;
        if (icon == EditorIcon::indent) {
            arrow.moveTo(3, 9);
            arrow.lineTo(6.5, 12);
            arrow.lineTo(3, 15);
        } else {
            arrow.moveTo(7, 9);
            arrow.lineTo(3.5, 12);
            arrow.lineTo(7, 15);
        }
        p.drawPath(arrow);
        break;
    }
    case EditorIcon::comment:
        p.drawLine(QPointF(9, 5), QPointF(5, 19));
        p.drawLine(QPointF(15, 5), QPointF(11, 19));
        p.drawLine(QPointF(16, 17), QPointF(20, 17));
        break;
    case EditorIcon::wrap: {
        p.drawLine(QPointF(3, 6), QPointF(21, 6));
        p.drawLine(QPointF(3, 18), QPointF(9, 18));
        QPainterPath turn;
        turn.moveTo(3, 12);
        turn.lineTo(17, 12);
        turn.arcTo(QRectF(14, 12, 6, 6), 90, -180);
        turn.lineTo(13, 18);
        p.drawPath(turn);
        arrowHead(p, QPointF(13, 18), 2.5, 2.5);
        break;
    }
    case EditorIcon::textFormat:
        p.drawLine(QPointF(4, 5), QPointF(14, 5));
        p.drawLine(QPointF(9, 5), QPointF(9, 19));
        p.drawLine(QPointF(14, 12), QPointF(21, 12));
        p.drawLine(QPointF(17.5, 12), QPointF(17.5, 19));
        break;
    case EditorIcon::search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
        break;
    case EditorIcon::arrowUp:
    case EditorIcon::arrowDown: {
        // y grows downwards, so -1 puts the middle point at 9 and the ends at 15, which points up.
        const qreal dir = icon == EditorIcon::arrowUp ? -1 : 1;
        QPainterPath chevron;
        chevron.moveTo(6, 12 - dir * 3);
        chevron.lineTo(12, 12 + dir * 3);
        chevron.lineTo(18, 12 - dir * 3);
        p.drawPath(chevron);
        break;
    }
    case EditorIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case EditorIcon::dropDown: {
        QPainterPath triangle;
        triangle.moveTo(7, 10);
        triangle.lineTo(17, 10);
        triangle.lineTo(12, 15);
        triangle.closeSubpath();
        // fillPath ignores the pen, so the triangle keeps its exact size and sharp corners.
        p.fillPath(triangle, color);
        break;
    }
    case EditorIcon::more:
        // Without a pen the dots stay at exactly 1.6 units radius.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const qreal x : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(x, 12), 1.6, 1.6);
        break;
    }
    painter.restore();
}

EditorIconView::EditorIconView(EditorIcon icon, int size, IconTone tone, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_tone(tone)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EditorIconView::setTone(IconTone tone)
{
    if (tone == m_tone)
        return;
    // The tone must be stored before the repaint is requested; paintEvent looks the colour up from
    // it.
    m_tone = tone;
    update();
}

QColor toneColor(const Palette& palette, IconTone tone)
{
    switch (tone) {
    case IconTone::text:
        return palette.text;
    case IconTone::secondary:
        return palette.textSecondary;
    case IconTone::muted:
        return palette.muted;
    case IconTone::faint:
        return withAlpha(palette.muted, 0.45);
    case IconTone::accent:
        return palette.accent;
    case IconTone::line:
        return palette.line;
    }
    // Reached only by a value outside the enumeration, as each tone returns above.
    return palette.text;
}

QColor EditorIconView::color() const
{
    return toneColor(*Palette::of(this), m_tone);
}

ToneLabel::ToneLabel(IconTone tone, const QString& text, QWidget* parent) : QLabel(text, parent), m_tone(tone)
{
    applyTone();
}

void ToneLabel::setTone(IconTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    applyTone();
}

// Writes the tone's colour into the label's own palette as WindowText, the role QLabel draws its
// text in. When the colour is already there it stops, which saves a needless palette change.
void ToneLabel::applyTone()
{
    const QColor color = toneColor(*Palette::of(this), m_tone);
    if (palette().color(QPalette::WindowText) == color)
        return;
    // setPalette sends PaletteChange to this label before it returns, and event() would call back
    // into this method; the flag stops that.
    m_applying = true;
    QPalette tinted = palette();
    tinted.setColor(QPalette::WindowText, color);
    setPalette(tinted);
    m_applying = false;
}

// QLabel handles the event first, and its result is returned unchanged. The colour is then worked
// out again: a new parent can bring another palette, and the WindowText set on the label itself
// would otherwise hide an inherited change.
bool ToneLabel::event(QEvent* event)
{
    const bool handled = QLabel::event(event);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::ParentChange:
    case QEvent::PaletteChange:
        if (!m_applying)
            applyTone();
        break;
    default:
        break;
    }
    return handled;
}

void EditorIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintEditorIcon(painter, m_icon, QRectF(rect()), color());
}

} // namespace velumo
