/*
 * Wraps a page and lays a message card over it, outside the layout, so messages never shift the
 * page. Showing a message sets the text, places and raises the card, and starts a timer that hides
 * it again. The free function picks the host by climbing the parents of a widget, then by
 * searching below the topmost one.
 */
#include "ui/widgets/snack_bar.h"

#include "kit/async/scheduler.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace velumo {

namespace {

// The message card: the palette's text colour as background, its surface as text (an inverted chip).
class SnackBar : public QWidget {
public:
    explicit SnackBar(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("snackBar"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 10, 16, 10);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("snackBar:text"));
        // Messages are shown literally, even when they contain something that looks like markup.
        m_label->setTextFormat(Qt::PlainText);
        layout->addWidget(m_label);
    }

    void setText(const QString& text)
    {
        m_label->setText(text);
        // The text colour is taken anew for each message, while the background is looked up on
        // each paint.
        const Palette& palette = *Palette::of(this);
        QPalette colours = m_label->palette();
        colours.setColor(QPalette::WindowText, palette.surface);
        m_label->setPalette(colours);
        adjustSize();
    }
    QString text() const { return m_label->text(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::of(this)->text);
        const double radius = Deco::of(this).r(6);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    QLabel* m_label;
};

} // namespace

SnackBarHost::SnackBarHost(QWidget* child, QWidget* parent)
    : QWidget(parent), m_child(child), m_clock(&kit::systemScheduler())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    m_bar = new SnackBar(this);
    m_bar->hide();
}

SnackBarHost::~SnackBarHost()
{
    if (m_timer)
        m_clock->cancel(m_timer);
}

void SnackBarHost::setClock(kit::Scheduler* clock)
{
    m_clock = clock ? clock : &kit::systemScheduler();
}

void SnackBarHost::showMessage(const QString& text)
{
    // The text comes first because place measures the card by its size hint.
    static_cast<SnackBar*>(m_bar)->setText(text);
    place();
    m_bar->show();
    m_bar->raise();
    // Without this the previous timer would hide the new message early: with messages at 0 and
    // 2000 ms, the second would vanish at 3000 instead of 5000.
    if (m_timer)
        m_clock->cancel(m_timer);
    QPointer<SnackBarHost> self = this;
    m_timer = m_clock->start(kShownMs, [self] {
        if (!self)
            return;
        // Zero means that no timer is pending, so neither the next message nor the destructor
        // cancels one that has already fired.
        self->m_timer = 0;
        self->m_bar->hide();
    });
}

QString SnackBarHost::message() const
{
    // A card inside a hidden host is not visible either, so the answer is then empty even if its
    // time is still running.
    return m_bar->isVisible() ? static_cast<SnackBar*>(m_bar)->text() : QString();
}

void SnackBarHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SnackBarHost::place()
{
    // Keeps 16 px free on both sides and does not go below zero in a very narrow host. A 200 by 40
    // card in an 800 by 600 host lands at x = 300, y = 536.
    const QSize size = m_bar->sizeHint().boundedTo(QSize(std::max(0, width() - 32), height()));
    m_bar->resize(size);
    m_bar->move((width() - size.width()) / 2, height() - size.height() - 24);
}

bool showSnackBar(const QWidget* context, const QString& text)
{
    const QWidget* top = nullptr;
    // The climb crosses window borders, since a popup's parentWidget is the widget that owns it. A
    // null context skips the loop and ends in false.
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* host = qobject_cast<const SnackBarHost*>(widget)) {
            const_cast<SnackBarHost*>(host)->showMessage(text);
            return true;
        }
        top = widget;
    }
    // A control outside the host's page (the title bar, the menu bar, a popup of either) reaches the host
    // its window shows.
    if (top) {
        for (SnackBarHost* host : top->findChildren<SnackBarHost*>()) {
            if (host->isVisible()) {
                host->showMessage(text);
                return true;
            }
        }
    }
    return false;
}

} // namespace velumo
