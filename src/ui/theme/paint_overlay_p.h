#pragma once
// A transparent widget that paints over its parent's children (textures, curls, binding shadows) and lets
// pointer input through. It keeps to the rectangle its placement function gives for the parent's size.

#include <QWidget>
#include <functional>

namespace velumo {

class PaintOverlay : public QWidget {
public:
    using Paint = std::function<void(QPainter& painter, const QSize& size)>;
    using Place = std::function<QRect(const QSize& parentSize)>;

    PaintOverlay(QWidget* parent, Paint paint, Place place = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    Paint m_paint;
    Place m_place;
};

} // namespace velumo
