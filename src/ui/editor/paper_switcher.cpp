/*
 * Draws small rows of glyph buttons and builds the paper chooser from them. A click runs the
 * callback the option was built with and leaves the checked state alone, so showing a new choice
 * is up to the owner, for example by building a new row. Colours are read from the palette at each
 * paint, so none are stored here. The object name doubles as data: paperOptions writes the paper's
 * name into it and retranslate reads it back to choose the tooltip.
 */
#include "ui/editor/paper_switcher.h"

#include "l10n/l.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>

namespace velumo {

namespace {

constexpr QSize kGlyphSize(16, 12);
constexpr int kFadeMs = 120;

} // namespace

GlyphOption::GlyphOption(bool selected, std::function<void()> onTap, Glyph glyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(std::move(glyph))
{
    setCheckable(true);
    setChecked(selected);
    // A tap must leave the keyboard focus where it was, for example in the text being edited.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A checkable button has already toggled itself when clicked arrives, so the handler flips it
    // back before calling onTap: a checked option goes true, false, true.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        // A tap reports the option; the owner decides what is selected.
        setChecked(!isChecked());
        if (onTap)
            onTap();
    });
}

// With the 16 × 12 glyph this gives 28 × 20. The offsets in paintEvent rely on the same margin and
// padding, so change them together.
QSize GlyphOption::sizeHint() const
{
    // 1 px margin left and right, padding 5 × 4 around the glyph.
    return {1 + 5 + kGlyphSize.width() + 5 + 1, 4 + kGlyphSize.height() + 4};
}

void GlyphOption::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphOption::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlyphOption::paintEvent(QPaintEvent*)
{
    const PalettePtr palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 0, -1, 0);
    if (isChecked()) {
        painter.setPen(QPen(palette->accent, 1));
        painter.setBrush(palette->accentSoft);
        // The half-pixel inset centres the 1 px pen on whole pixels, which keeps the outline
        // sharp.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    } else if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette->hover);
        painter.drawRoundedRect(box, 3, 3);
    }
    painter.translate(box.left() + 5, box.top() + 4);
    if (m_glyph)
        m_glyph(painter, QSizeF(kGlyphSize), isChecked() ? palette->accent : palette->muted, *palette);
}

GlyphSwitcher::GlyphSwitcher(const QList<GlyphOption*>& options, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2 + 1, 2 + 1, 2 + 1, 2 + 1); // border and padding
    layout->setSpacing(0);
    for (GlyphOption* option : options)
        layout->addWidget(option);
    // Keeps the widget at the layout's size hint: three 28 × 20 options with 3 px around them make
    // 90 × 26.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_effect = new QGraphicsOpacityEffect(this);
    m_effect->setOpacity(0.8);
    setGraphicsEffect(m_effect);
    m_fade = new QPropertyAnimation(m_effect, "opacity", this);
    m_fade->setDuration(kFadeMs);
    setAttribute(Qt::WA_Hover);
}

qreal GlyphSwitcher::opacity() const
{
    return m_effect->opacity();
}

void GlyphSwitcher::fadeTo(qreal opacity)
{
    // Starting from the opacity reached so far avoids a jump when the pointer turns back midway:
    // leaving at 0.9 runs from 0.9 to 0.8, still over the full 120 ms.
    m_fade->stop();
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void GlyphSwitcher::enterEvent(QEvent* event)
{
    fadeTo(1.0);
    QWidget::enterEvent(event);
}

void GlyphSwitcher::leaveEvent(QEvent* event)
{
    fadeTo(0.8);
    QWidget::leaveEvent(event);
}

void GlyphSwitcher::paintEvent(QPaintEvent*)
{
    const PalettePtr palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette->line, 1));
    painter.setBrush(palette->raised);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

namespace {

QList<GlyphOption*> paperOptions(SourcePaper current, const std::function<void(SourcePaper)>& onChanged)
{
    QList<GlyphOption*> options;
    for (const SourcePaper paper : sourcePapers()) {
        // The option has no parent yet; adding it to the switcher's layout gives it one. Its
        // callback holds a copy of onChanged, because the reference is only good during this call.
        auto* option = new GlyphOption(
            paper == current, [onChanged, paper] { if (onChanged) onChanged(paper); },
            [paper](QPainter& painter, const QSizeF& size, const QColor& color, const Palette& palette) {
                paintPaperGlyph(painter, size, paper, color, palette.surface);
            });
        option->setObjectName(QStringLiteral("paperSwitch:") + sourcePaperName(paper));
        options.append(option);
    }
    return options;
}

} // namespace

PaperSwitcher::PaperSwitcher(SourcePaper paper, std::function<void(SourcePaper)> onChanged, QWidget* parent)
    : GlyphSwitcher(paperOptions(paper, onChanged), parent)
{
    retranslate();
}

void PaperSwitcher::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    GlyphSwitcher::changeEvent(event);
}

void PaperSwitcher::showEvent(QShowEvent* event)
{
    // Setting the tooltips again here means they don't depend on LocaleChange alone.
    retranslate();
    GlyphSwitcher::showEvent(event);
}

void PaperSwitcher::retranslate()
{
    const L& texts = L::of(*this);
    for (GlyphOption* option : findChildren<GlyphOption*>()) {
        // The part after the first colon is the paper's name: "paperSwitch:tray" gives "tray".
        const SourcePaper each = sourcePaperOf(option->objectName().section(QLatin1Char(':'), 1));
        const QString title = each == SourcePaper::ruled  ? texts.paperRuled()
                              : each == SourcePaper::well ? texts.paperWell()
                                                          : texts.paperTray();
        option->setToolTip(texts.paperLabel() + QStringLiteral("：") + title);
    }
}

} // namespace velumo
