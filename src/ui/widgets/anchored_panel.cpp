/*
 * Shows a builder's widget in a popup beside an anchor, fades it in and hands the result to the
 * awaiting coroutine. Closing with a value, dismissing the popup and destroying it all complete
 * the coroutine's completer, each through a zero timer on the application object.
 */
#include "ui/widgets/anchored_panel.h"

#include "kit/async/completer.h"
#include "ui/theme/palette_zone.h"
#include "ui/widgets/popup_p.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kFadeMs = 150;

// Keeps 8 px free at both ends: with a length of 400 and an extent of 100 the range is 8 to 292,
// so 350 becomes 292. When the extent leaves no room, high drops below 8 and std::clamp must not
// be called, as it needs low not to exceed high.
int clampPinned(int value, int extent, int length)
{
    const int high = length - extent - 8;
    return high < 8 ? 8 : std::clamp(value, 8, high);
}

class PanelPopup : public PopupFrame {
public:
    // The panel lies in the anchor's window but outside every palette zone: a zone's palette (the dark
    // sidebars of some light themes) has the window's raised colour for its popups but its own light inks.
    PanelPopup(QWidget* anchor, const PanelBuilder& builder, bool above)
        : PopupFrame(PaletteZone::outer(anchor)), m_anchor(anchor), m_above(above)
    {
        setBoxPainted(false);
        auto* layout = new QVBoxLayout(content());
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* panel = builder(content(), [this](const QVariant& value) { closeWith(value); });
        layout->addWidget(panel);
        content()->setMaximumSize(anchor->window()->size());
        // Invisible until present() starts the fade, so the panel does not flash at full opacity
        // when shown.
        setWindowOpacity(0);
    }

    kit::Completer<std::optional<QVariant>> done;

    void present()
    {
        QWidget* window = m_anchor->window();
        const QRect anchorRect(m_anchor->mapTo(window, QPoint(0, 0)), m_anchor->size());
        const QPoint position = anchoredPanelPosition(anchorRect, boxSize(), window->size(), m_above);
        showAt(window->mapToGlobal(position));
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(kFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    // After closeWith() this changes nothing, since m_answered is already set.
    void closed() override { answer(std::nullopt); }

private:
    void closeWith(const QVariant& value)
    {
        answer(value);
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(kFadeMs);
        fade->setEndValue(0.0);
        connect(fade, &QAbstractAnimation::finished, this, [this] { dismiss(); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void answer(const std::optional<QVariant>& value)
    {
        if (m_answered)
            return;
        m_answered = true;
        // The lambda holds its own copy of the completer, so the answer still arrives if the panel
        // is destroyed before the timer fires.
        QTimer::singleShot(0, QCoreApplication::instance(), [done = done, value]() mutable { done.complete(value); });
    }

    QPointer<QWidget> m_anchor;
    bool m_above;
    bool m_answered = false;
};

} // namespace

// With an anchor at (380, 100) of 40 by 20, a 200 by 150 panel and an 800 by 600 window, below
// gives (380, 124). Above gives (220, -58), and the clamp raises y to 8.
QPoint anchoredPanelPosition(const QRect& anchor, const QSize& panel, const QSize& window, bool above)
{
    const int x = above ? anchor.left() + anchor.width() - panel.width() : anchor.left();
    const int y = above ? anchor.top() - panel.height() - 8 : anchor.top() + anchor.height() + 4;
    return {clampPinned(x, panel.width(), window.width()), clampPinned(y, panel.height(), window.height())};
}

QCoro::Task<std::optional<QVariant>> showAnchoredPanel(QWidget* anchor, PanelBuilder builder, bool above)
{
    // A guarded pointer, because the window may take the panel with it while the coroutine is
    // suspended.
    QPointer<PanelPopup> popup = new PanelPopup(anchor, builder, above);
    kit::Completer<std::optional<QVariant>> done = popup->done;
    // A panel destroyed with its window answers none.
    QObject::connect(popup, &QObject::destroyed, QCoreApplication::instance(), [done]() mutable {
        QTimer::singleShot(0, QCoreApplication::instance(), [done]() mutable { done.complete(std::nullopt); });
    });
    popup->present();
    const std::optional<QVariant> value = co_await done;
    if (popup)
        popup->deleteLater();
    co_return value;
}

} // namespace velumo
