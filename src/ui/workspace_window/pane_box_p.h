#pragma once
// The paper of a pane when the theme draws no sheets: a fill in one of the palette's colours and a border
// along the right edge. Shared by the workspace's panes. UI thread only.

#include <QColor>
#include <QWidget>
#include <functional>

namespace velumo {

struct Palette;

class PaneBox : public QWidget {
public:
    // `fill` picks the fill from the pane's palette; `child` fills the box.
    PaneBox(std::function<QColor(const Palette&)> fill, QWidget* child, QWidget* parent = nullptr);

    // The right border's width (0: none).
    void setBorder(double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor(const Palette&)> m_fill;
    double m_border = 0;
};

} // namespace velumo
