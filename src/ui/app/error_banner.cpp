/*
 * Lays a page out over the whole widget and floats a card above it that is placed by hand. sync is
 * the centre: it reads the controller, sets text and colours, shows the card and then has
 * placeCard work out its geometry. A resize only places the card again, while a change of palette,
 * language or style runs the whole sync, because texts and style sheets are set as fixed values.
 */
#include "ui/app/error_banner.h"

#include "l10n/l.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme_style.h"
#include "ui/widgets/rounded_box.h"
#include "workspace/describe_failure.h"
#include "workspace/workspace_controller.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace velumo {

namespace {

constexpr int kBottomGap = 40;
constexpr int kSideGap = 16;
constexpr int kPadX = 14;
constexpr int kPadY = 9;
constexpr int kSpacing = 12;

QString colorRule(const QColor& color)
{
    return QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color));
}

} // namespace

ErrorBanner::ErrorBanner(WorkspaceController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The card is a child but not in the layout, so it takes no room from the page.
    m_card = new RoundedBox(&Palette::raised, 8, this);
    m_card->setObjectName(QStringLiteral("errorBanner"));
    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 50));
    m_card->setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(m_card);
    row->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    row->setSpacing(kSpacing);
    m_text = new QLabel(m_card);
    m_text->setObjectName(QStringLiteral("errorBanner:text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_close = new QToolButton(m_card);
    m_close->setObjectName(QStringLiteral("errorBanner:close"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setAutoRaise(true);
    row->addWidget(m_text, 1);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // Only the controller's error is cleared here; the card is hidden by the sync that finds no
    // error.
    connect(m_close, &QToolButton::clicked, this, [this] { m_controller.clearError(); });
    m_card->hide();
}

void ErrorBanner::setPage(QWidget* page)
{
    // Without this check, setting the current page again would delete it and then use it.
    if (page == m_page)
        return;
    delete m_page;
    m_page = page;
    if (m_page) {
        m_page->setParent(this);
        layout()->addWidget(m_page);
        m_page->show();
    }
    // A child given a new parent is stacked on top, so the card has to be raised above the new
    // page.
    m_card->raise();
}

void ErrorBanner::sync()
{
    const bool show = m_controller.session() && m_controller.error();
    if (!show) {
        m_card->hide();
        return;
    }
    const L& l = L::of(*this);
    m_text->setText(describeFailure(m_controller.error(), l));
    m_close->setText(l.close());
    const PalettePtr palette = Palette::of(this);
    m_text->setStyleSheet(colorRule(palette->accent));
    m_close->setStyleSheet(colorRule(palette->muted));
    m_card->show();
    m_card->raise();
    placeCard();
}

// Sizes the card to its text and centres it. With a width of 800 and a close button 40 wide,
// available is 768 and chrome is 28 + 12 + 40 = 80: a text 200 wide gives a card of 280 at x 260,
// while one of 1000 is cut to 688 and wraps in a card of 768 at x 16.
void ErrorBanner::placeCard()
{
    // A hidden card is not placed, which is why sync shows it before calling this.
    if (!m_card->isVisible())
        return;
    const int available = std::max(0, width() - 2 * kSideGap);
    const int closeWidth = m_close->sizeHint().width();
    const int chrome = 2 * kPadX + kSpacing + closeWidth;
    const int natural = m_text->fontMetrics().horizontalAdvance(m_text->text()) + 2;
    const int textWidth = std::max(0, std::min(natural, available - chrome));
    m_text->setFixedWidth(textWidth);
    // The height depends on the final width, since a narrower label wraps onto more lines.
    const int textHeight = m_text->heightForWidth(textWidth);
    const int height = std::max(textHeight, m_close->sizeHint().height()) + 2 * kPadY;
    const int cardWidth = textWidth + chrome;
    m_card->setGeometry((width() - cardWidth) / 2, this->height() - kBottomGap - height, cardWidth, height);
}

void ErrorBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void ErrorBanner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange
        || event->type() == QEvent::StyleChange)
        if (m_card && m_card->isVisible())
            sync();
}

} // namespace velumo
