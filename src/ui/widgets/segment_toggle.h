#pragma once
// SegmentToggle: a switch between a few values (the title bar's edit / read switch) — a sunken track with
// equal segments, each a label, and a raised thumb behind the current one that slides over 200 ms
// (ease-out cubic; at once when the style turns animations off). A click on a segment reports its value,
// also for the current one. The thumb is the child "segmentThumb". UI thread only.

#include <QList>
#include <QVariant>
#include <QWidget>
#include <utility>

class QVariantAnimation;

namespace velumo {

class SegmentToggle : public QWidget {
    Q_OBJECT
public:
    using Segment = std::pair<QVariant, QString>;

    explicit SegmentToggle(QWidget* parent = nullptr);

    // One segment per entry, in order: (value, label).
    void setSegments(const QList<Segment>& segments);
    void setValue(const QVariant& value);
    const QVariant& value() const { return m_value; }
    // The position of value() among the segments; 0 when it is none of them.
    int currentIndex() const;

    // The thumb's horizontal alignment on the track for segment `index` of `count`: −1 at the left end,
    // +1 at the right end (2·i/(n−1) − 1), 0 for a single segment.
    static double thumbAlignment(int count, int index);

    QSize sizeHint() const override;

Q_SIGNALS:
    void changed(const QVariant& value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont labelFont() const;
    QRectF trackRect() const;
    QRectF thumbRect(double alignment) const;
    void placeThumb();

    QList<Segment> m_segments;
    QVariant m_value;
    QWidget* m_thumb;
    QVariantAnimation* m_animation;
    double m_fromAlignment = -1;
    double m_shownAlignment = -1;
    int m_fromIndex = 0;
};

} // namespace velumo
