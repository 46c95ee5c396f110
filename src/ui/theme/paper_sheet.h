#pragma once
// PaperSheet: a child on a stacked sheet of paper — a box with corner radius 6, four thin edge shadows that
// suggest the sheets below and a soft drop shadow — with an optional curled bottom-right corner. The
// widget keeps shadowRoom() around the box free for its shadows. UI thread only.

#include "ui/theme/box_shadow.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

namespace velumo {

struct Palette;

class PaperSheet : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of child, laid out inside the box with padding.
    PaperSheet(QWidget* child, const QColor& color, const QMargins& padding, bool curl, QWidget* parent = nullptr);
    // The same in a narrow pane: only `sideRoom` pixels left and right of the box are kept for the shadows
    // (their faint outer edge is cut), so that the child keeps more of the pane's width.
    PaperSheet(QWidget* child, const QColor& color, const QMargins& padding, bool curl, int sideRoom,
               QWidget* parent = nullptr);

    // The four edge shadows (1 to 4 pixels down) and the drop shadow (10 + lift down, blur 18 + 2 × lift).
    static QList<BoxShadow> sheetShadow(const Palette& palette, double lift = 0);
    // The space around the box kept for the shadows (unless a side room was given).
    static QMargins shadowRoom();

    QWidget* child() const { return m_child; }
    QRect box() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child;
    QColor m_color;
    QMargins m_room;
};

} // namespace velumo
