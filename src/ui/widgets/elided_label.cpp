#include "ui/widgets/elided_label.h"

#include "ui/theme/palette.h"

#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace velumo {

ElidedLabel::ElidedLabel(const QString& text, int pixelSize, QWidget* parent) : QWidget(parent), m_text(text)
{
    if (pixelSize > 0) {
        QFont f = font();
        f.setPixelSize(pixelSize);
        setFont(f);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTipDuration(-1);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_textHeight.reset();
    updateGeometry();
    update();
}

void ElidedLabel::setShortText(const QString& text)
{
    if (text == m_shortText)
        return;
    m_shortText = text;
    updateGeometry();
    update();
}

const QString& ElidedLabel::fittingText() const
{
    const QFontMetrics metrics = fontMetrics();
    if (m_shortText.isEmpty() || metrics.horizontalAdvance(m_text) <= width())
        return m_text;
    return m_shortText;
}

void ElidedLabel::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

bool ElidedLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(fittingText()) > width();
}

int ElidedLabel::textHeight() const
{
    // Characters the font lacks come from a fallback font ("＋" and Chinese from a CJK font, say), whose
    // line can be taller than the font's own: the label takes the height of the line its text makes, so
    // that centring it clips no descender.
    if (!m_textHeight) {
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        m_textHeight = std::max(fontMetrics().height(), int(std::ceil(line.height())));
    }
    return *m_textHeight;
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text) + 1, textHeight()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A label with a short form keeps room for it, so that its neighbours give way before it is cut.
    return {m_shortText.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_shortText) + 1, textHeight()};
}

void ElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_textHeight.reset();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Palette& palette = *Palette::of(this);
    switch (m_tone) {
    case Tone::text:
        painter.setPen(palette.text);
        break;
    case Tone::secondary:
        painter.setPen(palette.textSecondary);
        break;
    case Tone::muted:
        painter.setPen(palette.muted);
        break;
    case Tone::accent:
        painter.setPen(palette.accent);
        break;
    }
    const QString shown = fontMetrics().elidedText(fittingText(), Qt::ElideRight, width());
    painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

QString plainTextToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace velumo
