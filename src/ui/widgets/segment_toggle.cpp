/*
 * Draws a row of equal segments with a thumb whose position is a single number, the alignment from
 * -1 to +1. Setting a value records where the thumb is now and lets the animation move the
 * alignment to the new target; painting derives both the thumb's rectangle and the label colours
 * from it. A click only emits the signal, so the thumb stays where it is until the owner calls
 * setValue.
 */
#include "ui/widgets/segment_toggle.h"

#include "ui/theme/box_shadow.h"
#include "ui/theme/color_math.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kTrackPadding = 2;
constexpr int kLabelPadX = 10;
constexpr int kLabelPadY = 3;
constexpr int kSlideMs = 200;

} // namespace

SegmentToggle::SegmentToggle(QWidget* parent)
    : QWidget(parent), m_thumb(new QWidget(this)), m_animation(new QVariantAnimation(this))
{
    m_thumb->setObjectName(QStringLiteral("segmentThumb"));
    // The child only mirrors the thumb's geometry, since paintEvent draws the visible thumb;
    // clicks on it must fall through to the toggle.
    m_thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_thumb->lower();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The animation runs from 0 to 1 and is scaled here between the starting alignment and the
    // target. The target is worked out again on each step from the current segments and value.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        const double target = thumbAlignment(int(m_segments.size()), currentIndex());
        m_shownAlignment = m_fromAlignment + (target - m_fromAlignment) * t.toDouble();
        placeThumb();
        update();
    });
}

double SegmentToggle::thumbAlignment(int count, int index)
{
    if (count <= 1)
        return 0;
    // With three segments, indexes 0, 1 and 2 give -1, 0 and +1. The early return above keeps a
    // single segment from dividing by zero.
    return 2.0 * index / (count - 1) - 1;
}

int SegmentToggle::currentIndex() const
{
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].first == m_value)
            return int(i);
    }
    return 0;
}

// Replacing the segments ends a running slide and puts the thumb at its target at once, because
// the old alignment may belong to a different number of segments.
void SegmentToggle::setSegments(const QList<Segment>& segments)
{
    m_segments = segments;
    m_animation->stop();
    m_shownAlignment = thumbAlignment(int(m_segments.size()), currentIndex());
    m_fromIndex = currentIndex();
    updateGeometry();
    placeThumb();
    update();
}

void SegmentToggle::setValue(const QVariant& value)
{
    if (value == m_value)
        return;
    // Starting from the shown alignment, not from the old segment's own place, lets a change in
    // the middle of a slide go on without a jump. Both starting fields must be taken before
    // m_value changes, as currentIndex reads it.
    m_fromAlignment = m_shownAlignment;
    m_fromIndex = currentIndex();
    m_value = value;
    const bool animate = isVisible() && style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, this) > 0;
    m_animation->stop();
    if (animate) {
        m_animation->setDuration(kSlideMs);
        m_animation->start();
    } else {
        m_shownAlignment = thumbAlignment(int(m_segments.size()), currentIndex());
        placeThumb();
    }
    update();
}

QFont SegmentToggle::labelFont() const
{
    // 12.5 px: pixel sizes are whole numbers, so the size is given in points for the widget's DPI.
    QFont f = font();
    f.setPointSizeF(12.5 * 72.0 / logicalDpiY());
    return f;
}

QSize SegmentToggle::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    int widest = 0;
    for (const Segment& segment : m_segments)
        widest = std::max(widest, metrics.horizontalAdvance(segment.second));
    const int n = std::max<int>(1, int(m_segments.size()));
    // All segments get the width of the widest label: three segments with a widest label of 40 px
    // need 3 * (40 + 20) + 4 = 184 px.
    return {n * (widest + 2 * kLabelPadX) + 2 * kTrackPadding, metrics.height() + 2 * kLabelPadY + 2 * kTrackPadding};
}

QRectF SegmentToggle::trackRect() const
{
    return QRectF(rect()).adjusted(kTrackPadding, kTrackPadding, -kTrackPadding, -kTrackPadding);
}

QRectF SegmentToggle::thumbRect(double alignment) const
{
    const QRectF track = trackRect();
    const int n = std::max<int>(1, int(m_segments.size()));
    const double w = track.width() / n;
    // Maps -1 to the track's left edge and +1 to the position where the thumb's right edge meets
    // the track's. A lone segment's thumb fills the track, so its alignment has no effect.
    const double x = track.left() + (track.width() - w) * (alignment + 1) / 2;
    return {x, track.top(), w, track.height()};
}

void SegmentToggle::placeThumb()
{
    m_thumb->setGeometry(thumbRect(m_shownAlignment).toRect());
}

void SegmentToggle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeThumb();
}

void SegmentToggle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_segments.isEmpty() || !rect().contains(event->pos()))
        return;
    const QRectF track = trackRect();
    const int n = int(m_segments.size());
    // On a 184 px wide toggle with three segments the track is 180 px, so a click at x = 130 gives
    // 128 * 3 / 180, which is segment 2. The clamp covers clicks on the padding, where x = 183
    // would otherwise give 3.
    const int index = std::clamp(int((event->pos().x() - track.left()) * n / track.width()), 0, n - 1);
    Q_EMIT changed(m_segments[index].first);
}

void SegmentToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = *Palette::of(this);
    const Deco deco = Deco::forPalette(palette);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.groundForMuted(palette.sunken));
    painter.drawRoundedRect(QRectF(rect()), deco.r(7), deco.r(7));
    if (m_segments.isEmpty())
        return;

    const QRectF thumb = thumbRect(m_shownAlignment);
    paintBoxShadows(painter, thumb, deco.r(5), {BoxShadow{withAlpha(Qt::black, 0.12), QPointF(0, 1), 2}});
    painter.setBrush(palette.surface);
    painter.drawRoundedRect(thumb, deco.r(5), deco.r(5));

    // Label colours move with the thumb: a segment is as "current" as the thumb covers it.
    const int n = int(m_segments.size());
    const double target = thumbAlignment(n, currentIndex());
    // The share of the slide already done: from -1 to +1, a shown alignment of 0 gives 0.5. When
    // start and target are equal the division would be by zero, so the slide counts as complete.
    const double progress = m_fromAlignment == target || n <= 1
        ? 1
        : std::clamp((m_shownAlignment - m_fromAlignment) / (target - m_fromAlignment), 0.0, 1.0);
    painter.setFont(labelFont());
    const QRectF track = trackRect();
    for (int i = 0; i < n; ++i) {
        double current = i == currentIndex() ? progress : 0;
        // The segment being left fades out as the new one fades in, but only while the animation
        // runs.
        if (i == m_fromIndex && i != currentIndex() && m_animation->state() == QAbstractAnimation::Running)
            current = 1 - progress;
        painter.setPen(lerpColor(palette.textSecondary, palette.text, current));
        const QRectF cell(track.left() + track.width() * i / n, track.top(), track.width() / n, track.height());
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, m_segments[i].second);
    }
}

} // namespace velumo
