#pragma once
// A rounded box: a widget that paints itself as a rounded rectangle filled with one colour of its palette
// (Palette::of) and outlined by a one-pixel line in the palette's line colour. Its children lay out on it
// as usual. Cards, floating banners and chips use it. UI thread only.

#include <QColor>
#include <QWidget>

namespace velumo {

struct Palette;

class RoundedBox : public QWidget {
public:
    // `fill` names the palette colour inside the outline (&Palette::raised, &Palette::surface, …).
    RoundedBox(QColor Palette::*fill, qreal radius, QWidget* parent = nullptr);

    // The corner radius; 0 draws a square box.
    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor Palette::*m_fill;
    qreal m_radius;
};

} // namespace velumo
