#pragma once
// The few line icons the shared widgets draw (drop-down arrow, check mark, boxed plus and minus, open
// folder, close), painted with QPainter so that they take any palette colour. UI thread only.

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

namespace velumo {

enum class Icon { dropDown, check, boxedPlus, boxedMinus, folderOpen, close };

// Paints `icon` centred in `box` (its size is the icon's size) with strokes in `color`.
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color);

// A fixed-size widget showing one icon in a colour the caller sets (a palette role read at paint time
// when no colour is set: the palette's muted colour).
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(Icon icon, int size, QWidget* parent = nullptr);

    void setIcon(Icon icon);
    Icon icon() const { return m_icon; }
    // An explicit colour; an invalid colour returns to the palette's muted colour.
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon m_icon;
    QColor m_color;
};

} // namespace velumo
