/*
 * A popup window that holds a content widget in a painted box, with a transparent margin for the
 * shadow when the screen is composited. Callers work with the box alone: boxSize() takes the
 * margin off and showAt() allows for it. Whether the popup is dismissed or hidden by Qt, dismiss()
 * and hideEvent() share m_closed so that closed() runs once.
 */
#include "ui/widgets/popup_p.h"

#include "kit/windows/compositing.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"
#include "ui/widgets/popup_menu.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace velumo {

PopupFrame::PopupFrame(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // Without a compositing manager the popup is an opaque box: no room for a shadow around it.
    m_shadowRoom = kit::makeTranslucentIfComposited(this) ? kShadowRoom : 0;
    // A popup is a window of its own and would otherwise not inherit its parent's font and
    // palette.
    setAttribute(Qt::WA_WindowPropagation);
    m_content = new QWidget(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(m_shadowRoom, m_shadowRoom, m_shadowRoom, m_shadowRoom);
    layout->addWidget(m_content);
}

QSize PopupFrame::boxSize()
{
    adjustSize();
    return size() - QSize(2 * m_shadowRoom, 2 * m_shadowRoom);
}

QRect PopupFrame::windowRect() const
{
    // Without a parent the popup itself stands in for the window.
    const QWidget* window = parentWidget() ? parentWidget()->window() : this;
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

void PopupFrame::showAt(QPoint boxTopLeft)
{
    adjustSize();
    move(boxTopLeft - QPoint(m_shadowRoom, m_shadowRoom));
    show();
    setFocus(Qt::PopupFocusReason);
}

void PopupFrame::popupAt(QPoint anchor)
{
    showAt(popupMenuPosition(anchor, boxSize(), windowRect()));
}

void PopupFrame::dismiss()
{
    // On a visible popup close() runs hideEvent(), which reports the closing; the check below
    // covers a popup that was not showing.
    close();
    if (!m_closed) {
        m_closed = true;
        closed();
    }
}

void PopupFrame::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_closed) {
        // Set first, so that a dismiss() made from within closed() does not report again.
        m_closed = true;
        closed();
    }
}

void PopupFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopupFrame::paintEvent(QPaintEvent*)
{
    if (!m_boxPainted)
        return;
    QPainter painter(this);
    const Palette& palette = *Palette::of(this);
    const Theme* theme = Theme::of(this);
    const QColor background = theme ? theme->popupMenu.background : palette.raised;
    if (m_shadowRoom == 0) {
        paintOpaqueBox(painter, rect(), background, palette.line);
        return;
    }
    const Deco deco = Deco::forPalette(palette);
    const QRectF box = QRectF(rect()).adjusted(m_shadowRoom, m_shadowRoom, -m_shadowRoom, -m_shadowRoom);
    const double radius = theme ? theme->popupMenu.radius : deco.r(8);
    // Shadows first, since the box is drawn over them.
    paintBoxShadows(painter, box, radius, deco.popupShadow(palette));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(background);
    if (theme && theme->popupMenu.borderColor)
        painter.setPen(QPen(*theme->popupMenu.borderColor, theme->popupMenu.borderWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace velumo
