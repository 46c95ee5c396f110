/*
 * Shows the label of the item matching the current value and lets a click pick another from a
 * menu. Picking starts a coroutine that waits for the menu, then reports the chosen item's value
 * through the signal. The field does not adopt that value itself; the owner has to call setValue
 * for the label to change.
 */
#include "ui/widgets/select_field.h"

#include "kit/async/spawn.h"
#include "ui/theme/palette.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/popup_menu.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace velumo {

SelectField::SelectField(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_label = new ElidedLabel(QString(), 13, this);
    m_arrow = new IconView(Icon::dropDown, 20, this);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_arrow);
    refresh();
}

void SelectField::setItems(const QList<SelectItem>& items)
{
    m_items = items;
    refresh();
}

void SelectField::setValue(const QVariant& value)
{
    m_value = value;
    refresh();
}

QString SelectField::shownLabel() const
{
    for (const SelectItem& item : m_items) {
        if (item.value == m_value)
            return item.label;
    }
    return {};
}

// Brings the label, arrow colour and rule in line with the fields; each change of items, value,
// hover or menu state ends here.
void SelectField::refresh()
{
    m_label->setText(shownLabel());
    const Palette& palette = *Palette::of(this);
    m_arrow->setColor(m_hovered || m_menuOpen ? palette.textSecondary : palette.muted);
    update();
}

void SelectField::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    refresh();
}

void SelectField::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    refresh();
}

void SelectField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && !m_menuOpen)
        pick();
}

void SelectField::pick()
{
    m_menuOpen = true;
    refresh();
    QList<MenuEntry> entries;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Menu values are texts while item values are variants, so the entry carries the item's
        // position instead.
        MenuEntry entry = menuItem(QString::number(i), m_items[i].label);
        entry.checked = m_items[i].value == m_value;
        entries.append(entry);
    }
    // A one-pixel-high strip on the field's last row, y = 31 for the 32 px height, so the menu
    // hangs from the bottom edge; its width becomes the menu's minimum.
    const QRect anchor(mapToGlobal(QPoint(0, height() - 1)), QSize(width(), 1));
    // The lambda captures nothing: parameters are copied into the coroutine's frame, whereas
    // captures would be lost with the lambda when this method returns. The QPointer tells whether
    // the field outlived the wait.
    auto run = [](QPointer<SelectField> self, QRect anchor, QList<MenuEntry> entries) -> QCoro::Task<> {
        const DropDownOptions options{34, anchor.width()};
        const std::optional<QString> chosen = co_await showDropDown(self, anchor, entries, options);
        if (!self)
            co_return;
        // The open state is cleared before the signal, so its receivers find the field closed.
        self->m_menuOpen = false;
        self->refresh();
        bool ok = false;
        const int index = chosen ? chosen->toInt(&ok) : -1;
        // A dismissed menu leaves ok false. The range check matters because setItems may have
        // shortened the list while the menu was open.
        if (ok && index >= 0 && index < self->m_items.size())
            Q_EMIT self->changed(self->m_items[index].value);
    };
    kit::spawn(run(this, anchor, entries));
}

void SelectField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Palette& palette = *Palette::of(this);
    const double width = m_menuOpen ? 1.5 : 1;
    const QColor color = m_menuOpen ? palette.accent : m_hovered ? palette.muted : palette.line;
    painter.fillRect(QRectF(0, height() - width, this->width(), width), color);
}

} // namespace velumo
