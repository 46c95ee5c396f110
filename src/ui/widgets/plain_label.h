#pragma once
// Labels of plain text: what they show is never read as rich text, since names and texts come from files
// and the user. UI thread only.

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace velumo {

// How a plain label looks: `pixelSize` 0 keeps the inherited font size, an invalid `color` the palette's
// text colour; `wrap` breaks long text into lines.
struct LabelLook {
    int pixelSize = 0;
    QColor color;
    bool wrap = false;
};

// A label showing `text` as plain text, looking as `look` says.
QLabel* plainLabel(const QString& text, QWidget* parent, const LabelLook& look = {});

// Sets the colour a widget's text is drawn in (its palette's WindowText), for labels whose colour follows
// the theme at each sync.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace velumo
