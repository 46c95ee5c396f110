/*
 * Draws a picker's rounded box on the panel itself and its shadow on the window around it. Showing
 * the panel puts an event filter on that window, and the filter draws the shadow when the window
 * paints. Both paints call m_look and test the window's translucency for themselves, so no look is
 * stored between them.
 */
#include "ui/pickers/picker_panel_p.h"

#include "kit/windows/compositing.h"
#include "ui/theme/palette.h"

#include <QEvent>
#include <QPainter>

namespace velumo {

PickerPanel::PickerPanel(std::function<PickerFrameLook(const QWidget*)> look, QWidget* parent)
    : QWidget(parent), m_look(std::move(look))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PickerPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The shadow falls outside the box, into the popup window that holds the panel.
    QWidget* holder = window();
    if (holder != this && holder != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = holder;
        m_watched->installEventFilter(this);
        m_watched->update();
    }
}

bool PickerPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the window's own painting and passes the event on, so what the window
    // paints lands over the shadow.
    if (watched == m_watched && event->type() == QEvent::Paint && isVisible() && kit::isTranslucentWindow(this)) {
        const PickerFrameLook look = m_look(this);
        QPainter painter(m_watched);
        const QRectF box(mapTo(m_watched, QPoint(0, 0)), QSizeF(size()));
        paintBoxShadows(painter, box, look.radius, look.shadows);
    }
    return QWidget::eventFilter(watched, event);
}

void PickerPanel::paintEvent(QPaintEvent*)
{
    const PickerFrameLook look = m_look(this);
    QPainter painter(this);
    if (!kit::isTranslucentWindow(this)) {
        paintOpaqueBox(painter, rect(), look.background, Palette::of(this)->line);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so moving in by half its width (0.5 for a 1 wide border)
    // keeps the stroke inside the widget.
    const double inset = look.borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setBrush(look.background);
    // Qt draws a pen of width 0 as a one-pixel line, so having no border takes NoPen.
    painter.setPen(look.borderWidth > 0 ? QPen(look.border, look.borderWidth) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, look.radius, look.radius);
}

} // namespace velumo
