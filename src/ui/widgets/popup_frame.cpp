#include "ui/widgets/popup_p.h"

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
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_WindowPropagation);
    m_content = new QWidget(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    layout->addWidget(m_content);
}

QSize PopupFrame::boxSize()
{
    adjustSize();
    return size() - QSize(2 * kShadowRoom, 2 * kShadowRoom);
}

QRect PopupFrame::windowRect() const
{
    const QWidget* window = parentWidget() ? parentWidget()->window() : this;
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

void PopupFrame::showAt(QPoint boxTopLeft)
{
    adjustSize();
    move(boxTopLeft - QPoint(kShadowRoom, kShadowRoom));
    show();
    setFocus(Qt::PopupFocusReason);
}

void PopupFrame::popupAt(QPoint anchor)
{
    showAt(popupMenuPosition(anchor, boxSize(), windowRect()));
}

void PopupFrame::dismiss()
{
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
    const Deco deco = Deco::forPalette(palette);
    const Theme* theme = Theme::of(this);
    const QRectF box = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    const double radius = theme ? theme->popupMenu.radius : deco.r(8);
    paintBoxShadows(painter, box, radius, deco.popupShadow(palette));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(theme ? theme->popupMenu.background : palette.raised);
    if (theme && theme->popupMenu.borderColor)
        painter.setPen(QPen(*theme->popupMenu.borderColor, theme->popupMenu.borderWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace velumo
