/*
 * Creates labels fixed to plain text and colours widget text; font and palette are copied, changed
 * in one value and set back, so the rest of the inherited look stays.
 */
#include "ui/widgets/plain_label.h"

#include <QLabel>

namespace velumo {

QLabel* plainLabel(const QString& text, QWidget* parent, const LabelLook& look)
{
    auto* label = new QLabel(text, parent);
    // QLabel's default format guesses, and would render a name that looks like HTML.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(look.wrap);
    if (look.pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(look.pixelSize);
        label->setFont(font);
    }
    if (look.color.isValid())
        setTextColor(label, look.color);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace velumo
