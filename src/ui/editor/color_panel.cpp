/*
 * Builds the text colour panel and runs it as a coroutine that ends with one string or none.
 * Clicks on swatches and rows all end in the `close` function given to ColorPanel, which
 * pickTextColor ties to the anchored panel's own close. The string comes back in a QVariant;
 * "custom" is not returned but leads on to a second dialog.
 */
#include "ui/editor/color_panel.h"

#include "l10n/l.h"
#include "ui/editor/custom_color_dialog.h"
#include "ui/editor/delayed_tooltip.h"
#include "ui/editor/flow_layout.h"
#include "ui/editor/source_text_style.h"
#include "ui/editor/text_colors.h"
#include "ui/theme/palette.h"
#include "ui/widgets/anchored_panel.h"
#include "ui/widgets/hover_row.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velumo {

namespace {

constexpr int kPanelWidth = 180;
constexpr int kInset = 10;
constexpr int kSwatch = 24;
constexpr int kSwatchToolTipMs = 300;

class Swatch : public QWidget {
public:
    Swatch(TextColor color, std::function<void(const QString&)> close, QWidget* parent)
        : QWidget(parent), m_color(std::move(color)), m_close(std::move(close))
    {
        setObjectName(QStringLiteral("color:") + m_color.name);
        setFixedSize(kSwatch, kSwatch);
        setCursor(Qt::PointingHandCursor);
        // The name is looked up when the tooltip is asked for, not when the swatch is made.
        setDelayedToolTip(this, kSwatchToolTipMs, [this] { return colorName(L::of(*this), m_color.name); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The stored hex is mapped to the theme only for painting, and anew at each paint; a click
        // still reports the stored value. Without a display colour the swatch stays invisible but
        // can be clicked.
        painter.setBrush(displayColor(m_color.hex, *Palette::of(this)).value_or(Qt::transparent));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release also arrives here when the pointer was dragged off the pressed swatch, so the
        // position is checked: letting go outside picks nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            m_close(m_color.hex);
    }

private:
    TextColor m_color;
    std::function<void(const QString&)> m_close;
};

// The row is sender and context of the connection, so `action` is dropped with it. Without a focus
// policy, a click leaves the keyboard focus where it was.
HoverRow* textRow(const QString& key, const QString& text, std::function<void()> action)
{
    auto* label = new QLabel(text);
    label->setFont(fontOfPixelSize(label->font(), 13));
    auto* row = new HoverRow(label);
    row->setObjectName(key);
    row->setPadding(QMargins(8, 6, 8, 6));
    row->setFocusPolicy(Qt::NoFocus);
    QObject::connect(row, &HoverRow::tapped, row, std::move(action));
    return row;
}

} // namespace

ColorPanel::ColorPanel(std::function<void(const QString&)> close, QWidget* parent) : QWidget(parent)
{
    setFixedWidth(kPanelWidth);
    const L& texts = L::of(parent ? *parent : *this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInset, kInset, kInset, kInset);
    layout->setSpacing(6);
    auto* swatches = new QWidget;
    auto* flow = new FlowLayout(swatches, 6, 6);
    for (const TextColor& color : textColorPresets())
        flow->addWidget(new Swatch(color, close, swatches));
    layout->addWidget(swatches);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    // The divider only reserves a 1-px strip and paints nothing itself; paintEvent finds it by
    // this name and fills it, so the two names must agree.
    divider->setObjectName(QStringLiteral("colorPanelDivider"));
    layout->addWidget(divider);
    layout->addWidget(textRow(QStringLiteral("color:none"), texts.clearColor(), [close] { close(QStringLiteral("none")); }));
    layout->addWidget(textRow(QStringLiteral("color:custom"), texts.customColor(), [close] { close(QStringLiteral("custom")); }));
}

void ColorPanel::paintEvent(QPaintEvent*)
{
    const PalettePtr palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette->line, 1));
    painter.setBrush(palette->raised);
    // A 1-px pen is centred on its path. Half a pixel of inset puts the border fully on the
    // outermost pixels instead of half outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The layout made the divider a direct child of the panel, so its geometry is already in the
    // panel's coordinates.
    if (const auto* divider = findChild<QWidget*>(QStringLiteral("colorPanelDivider")))
        painter.fillRect(divider->geometry(), palette->line);
}

QCoro::Task<std::optional<QString>> pickTextColor(QWidget* anchor)
{
    // The anchor can be destroyed while the coroutine waits; the QPointer then turns null where
    // the raw pointer would dangle.
    QPointer<QWidget> view = anchor;
    const PanelBuilder build = [](QWidget* parent, PanelClose close) {
        return new ColorPanel([close](const QString& value) { close(value); }, parent);
    };
    const std::optional<QVariant> answer = co_await showAnchoredPanel(anchor, build);
    if (!answer)
        co_return std::nullopt;
    const QString value = answer->toString();
    if (value == QLatin1String("custom")) {
        if (!view)
            co_return std::nullopt;
        // The dialog opens only after the panel has answered, and its own result, none included,
        // becomes the answer.
        co_return co_await showCustomColorDialog(view);
    }
    co_return value;
}

} // namespace velumo
