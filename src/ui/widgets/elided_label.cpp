#include "ui/widgets/elided_label.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QTextDocument>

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
    updateGeometry();
    update();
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
    return fontMetrics().horizontalAdvance(m_text) > width();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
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
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

QString plainTextToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace velumo
