#pragma once
// PaneSplitter: an invisible strip 7 px wide over the edge between two panes (from x − 4 to x + 3), with
// the column-resize cursor. A press starts a drag; every move reports the proposed edge (the edge at the
// press moved by the pointer's travel); the release ends the drag. A press and release without any move
// is no drag and reports nothing, so it cannot write a width. A double click reports itself (and ends
// any drag of its first press). The splitter only reports: the workspace page decides the widths.
// UI thread only.

#include <QWidget>
#include <optional>

namespace velumo {

class PaneSplitter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 7;

    explicit PaneSplitter(QWidget* parent = nullptr);

    // The pane edge it sits on, in its parent's coordinates.
    double edge() const { return m_edge; }
    void setEdge(double x);
    bool isDragging() const { return m_start.has_value() && m_moved; }

Q_SIGNALS:
    void dragged(double proposedEdge);
    void dragEnded();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void endDrag();

    double m_edge = 0;
    // The edge and the pointer's global x when the press started.
    std::optional<std::pair<double, double>> m_start;
    bool m_moved = false;
};

} // namespace velumo
