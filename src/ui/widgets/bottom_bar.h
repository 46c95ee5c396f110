#pragma once
// BottomBar: the 30-px footer strip of the sidebar, page list, trash list and status bar — a 1-px top rule
// in the palette's line colour and the child between left and right padding. UI thread only.

#include <QWidget>

namespace velumo {

class BottomBar : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of child. Callers use a padding of 6 (sidebar), 8 (trash list), 12 (page list) or
    // 16 (status bar).
    BottomBar(QWidget* child, double horizontalPadding, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child;
};

} // namespace velumo
