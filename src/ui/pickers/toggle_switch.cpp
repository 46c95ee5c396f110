/*
 * Draws a checkable button as a track with a round thumb; QAbstractButton handles the clicks and
 * the checked state.
 */
#include "ui/pickers/toggle_switch_p.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/palette.h"

#include <QPainter>

namespace velumo {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A virtual call in a constructor resolves to this class, so a subclass with another sizeHint
    // must set its size itself.
    setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const
{
    return {36, 20};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const Palette& palette = *Palette::of(this);
    // Colours derived from the palette serve where no Theme is found; a Theme replaces the whole
    // style.
    SwitchStyle style{palette.muted, palette.isDark ? palette.surface : QColor(Qt::white), palette.sunken,
                      palette.accent, palette.muted, palette.accent};
    if (const Theme* theme = Theme::of(this))
        style = theme->switches;
    const bool on = isChecked();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = style.outlineWidth / 2;
    const QRectF track = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(on ? style.outlineOn : style.outlineOff, style.outlineWidth));
    painter.setBrush(on ? style.trackOn : style.trackOff);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // With an outline of 2 the track is 34 by 18 from 1 to 35. On, the thumb is 12 wide at x = 35
    // - 3 - 12 = 20; off, it is 8 wide at x = 6.
    const double thumb = on ? track.height() - 6 : track.height() - 10;
    const double x = on ? track.right() - 3 - thumb : track.left() + 5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? style.thumbOn : style.thumbOff);
    painter.drawEllipse(QRectF(x, track.center().y() - thumb / 2, thumb, thumb));
}

} // namespace velumo
