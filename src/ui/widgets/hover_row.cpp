/*
 * Draws a clickable row around a child widget, either flat with a highlight fill or lifted as a
 * tilted paper card, and fades between its states. hoverRowLook() maps the state to a target look
 * and paintHoverRow() draws a look. The setters and the enter and leave events change the state
 * and call stateChanged(), which starts the one animation from the values last shown. Its ticks
 * update those values, and paintEvent() uses them while it runs and the target look otherwise.
 */
#include "ui/widgets/hover_row.h"

#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"
#include "ui/theme/palette_zone.h"
#include "ui/theme/paper_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kFlatMs = 150;
constexpr int kCardMs = 200;
constexpr double kCardRadius = 5;

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

// A lifted row ignores `style`: its look depends only on selection and hover, and selection wins
// over hover.
HoverRowLook hoverRowLook(const Palette& palette, bool selected, bool hovered, SelectStyle style, bool lifted)
{
    if (lifted) {
        const double x = selected ? 1 : hovered ? 0.4 : 0;
        return cardLook(palette, x, selected ? 1 : 0);
    }
    HoverRowLook look;
    // The text style gets no selected fill; such a row still takes the hover fill.
    look.marked = selected && style != SelectStyle::text;
    if (look.marked)
        look.fill = palette.highlight;
    else if (hovered)
        look.fill = withAlpha(palette.highlight, palette.selInk ? 0.18 : 0.5);
    else
        look.fill = withAlpha(palette.highlight, 0);
    // The clear fill above keeps the highlight's own colour at alpha 0, so the two ends of a hover
    // fade differ in alpha only.
    look.bookmarkBar = selected && style == SelectStyle::bookmark;
    return look;
}

// `x` is how far the card is raised and `selectedAmount` how far it is tilted and outlined; both
// may lie between the end states during a fade. Hovered, x is 0.4: the card rises 1.2 px and the
// last shadow is offset by 9.2. Selected, x is 1: 3 px and 14.
HoverRowLook cardLook(const Palette& palette, double x, double selectedAmount)
{
    HoverRowLook look;
    look.card = true;
    look.lift = 3 * x;
    look.tilt = kCardTilt * selectedAmount;
    look.cardFill = palette.surface;
    look.border = withAlpha(palette.accent, 0.5 * selectedAmount);
    const QList<BoxShadow> sheet = PaperSheet::sheetShadow(palette, 4 * x);
    look.shadows = sheet.mid(0, 2);
    const double alpha = (palette.isDark ? 0.4 : 0.14) + 0.06 * x;
    look.shadows.append(BoxShadow{withAlpha(Qt::black, alpha), QPointF(0, 8 * x + 6), 10 * x + 12});
    return look;
}

// A flat look uses `radius`, and `accent` for its bookmark bar; a card uses neither, having a
// fixed radius and its border colour in the look.
void paintHoverRow(QPainter& painter, const QRectF& box, double radius, const HoverRowLook& look, const QColor& accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (!look.card) {
        if (look.fill.alpha() > 0) {
            painter.setBrush(look.fill);
            painter.drawRoundedRect(box, radius, radius);
        }
        if (look.bookmarkBar)
            painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), accent);
        painter.restore();
        return;
    }
    const QRectF card = box.translated(0, -look.lift);
    // Moving the origin to the centre and back makes the card turn about its own middle; the tilt
    // is in radians, while rotate() takes degrees.
    painter.translate(card.center());
    painter.rotate(look.tilt * 180 / 3.14159);
    painter.translate(-card.center());
    paintBoxShadows(painter, card, kCardRadius, look.shadows);
    painter.setBrush(look.cardFill);
    painter.drawRoundedRect(card, kCardRadius, kCardRadius);
    if (look.border.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(look.border, 1.5));
        // Inset by half the pen width, so the 1.5 px stroke stays inside the card's edge.
        painter.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), kCardRadius, kCardRadius);
    }
    painter.restore();
}

HoverRow::HoverRow(QWidget* child, QWidget* parent)
    : QWidget(parent), m_ink(new SelInk(false, nullptr)), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    // The layout makes this row the parent of m_ink, which was created without one.
    layout->addWidget(m_ink);
    setChild(child);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        // The target is worked out anew at each tick, while the start values stay as
        // stateChanged() left them.
        m_shownFill = lerpColor(m_fromFill, look().fill, t);
        const double targetCard = m_selected ? 1 : m_hovered ? 0.4 : 0;
        m_shownCard = lerp(m_fromCard, targetCard, t);
        m_shownSelected = lerp(m_fromSelected, m_selected ? 1 : 0, t);
        update();
    });
    m_shownFill = look().fill;
    updateMargins();
}

QWidget* HoverRow::child() const
{
    return m_ink->child();
}

void HoverRow::setChild(QWidget* child)
{
    m_ink->setChild(child);
}

HoverRowLook HoverRow::look() const
{
    return hoverRowLook(*Palette::of(this), m_selected, m_hovered, m_style, m_lifted);
}

// Space around a card for its shadow, most of it below. updateMargins() adds it to the padding and
// paintEvent() takes it off the painted box, so child and card stay aligned only while both use
// this value.
QMargins HoverRow::cardShadowRoom()
{
    return {12, 6, 12, 26};
}

void HoverRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    stateChanged();
}

void HoverRow::setSelectStyle(SelectStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    stateChanged();
}

void HoverRow::setLifted(bool lifted)
{
    if (lifted == m_lifted)
        return;
    m_lifted = lifted;
    updateMargins();
    stateChanged();
}

void HoverRow::setPadding(const QMargins& padding)
{
    m_padding = padding;
    updateMargins();
}

void HoverRow::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void HoverRow::updateMargins()
{
    layout()->setContentsMargins(m_lifted ? m_padding + cardShadowRoom() : m_padding);
}

// Moves the row from what it shows to its new state. If the pointer leaves a flat row halfway
// through the hover fade, the way back starts at that half-faded fill and does not jump.
void HoverRow::stateChanged()
{
    const HoverRowLook target = look();
    // The ink switches at once, without a fade, and only for a flat marked row; a card lies on the
    // surface colour, not on the highlight.
    m_ink->setSelected(target.marked && !target.card);
    // Start from what is drawn now.
    m_fromFill = m_shownFill;
    m_fromCard = m_shownCard;
    m_fromSelected = m_shownSelected;
    m_animation->stop();
    m_animation->setDuration(m_lifted ? kCardMs : kFlatMs);
    m_animation->setEasingCurve(m_lifted ? QEasingCurve::OutCubic : QEasingCurve::Linear);
    // A hidden row takes its end values directly, so it does not play a stale fade when it is
    // shown.
    if (isVisible()) {
        m_animation->start();
    } else {
        m_shownFill = target.fill;
        m_shownCard = m_selected ? 1 : m_hovered ? 0.4 : 0;
        m_shownSelected = m_selected ? 1 : 0;
    }
    update();
}

void HoverRow::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    stateChanged();
}

void HoverRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    stateChanged();
}

void HoverRow::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void HoverRow::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void HoverRow::keyPressEvent(QKeyEvent* event)
{
    const bool activates = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Without a listener for tapped the key goes on to the base class, so a row that does nothing
    // does not swallow it.
    if (activates && event->modifiers() == Qt::NoModifier && isSignalConnected(QMetaMethod::fromSignal(&HoverRow::tapped))) {
        event->accept();
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HoverRow::mousePressEvent(QMouseEvent* event)
{
    // Presses count only when someone listens; others are ignored and so pass to the parent
    // widget. A left tap waits for the release, a right tap is reported on the press.
    if (event->button() == Qt::LeftButton && isSignalConnected(QMetaMethod::fromSignal(&HoverRow::tapped))) {
        m_pressed = true;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && isSignalConnected(QMetaMethod::fromSignal(&HoverRow::secondaryTapped))) {
        event->accept();
        Q_EMIT secondaryTapped(event->globalPos());
        return;
    }
    event->ignore();
}

void HoverRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    // Cleared before the signal, so a handler finds the press already over. A release outside the
    // row ends the press without a tap.
    m_pressed = false;
    event->accept();
    if (rect().contains(event->pos()))
        Q_EMIT tapped();
}

void HoverRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Palette& palette = *Palette::of(this);
    const bool animating = m_animation->state() == QAbstractAnimation::Running;
    HoverRowLook shown = look();
    if (shown.card) {
        if (animating) {
            shown = cardLook(palette, m_shownCard, m_shownSelected);
        } else {
            // At rest the shown values are brought in line with the target, so the next fade
            // starts from what was really painted. The flat branch below does the same with its
            // fill, which also picks up a palette changed in between.
            m_shownCard = m_selected ? 1 : m_hovered ? 0.4 : 0;
            m_shownSelected = m_selected ? 1 : 0;
        }
        // The radius passed is unused for a card. The return also skips the focus ring, which is
        // drawn for flat rows only.
        paintHoverRow(painter, QRectF(rect()).marginsRemoved(cardShadowRoom()), 0, shown, palette.accent);
        return;
    }
    if (animating)
        shown.fill = m_shownFill;
    else
        m_shownFill = shown.fill;
    const double radius = Deco::forPalette(palette).r(m_radius);
    paintHoverRow(painter, QRectF(rect()), radius, shown, palette.accent);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
}

} // namespace velumo
