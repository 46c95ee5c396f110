#pragma once
// PopupFrame: the floating box of menus and anchored panels — a transparent Qt::Popup window (a click
// outside closes it) that paints a rounded box in the theme's popup colours with the popup shadow and
// holds content() inside it. Without a compositing manager the window is opaque: a square box with a
// one-pixel border in the palette's line colour and no shadow. Private to ui/widgets.

#include <QWidget>

namespace velumo {

class PopupFrame : public QWidget {
public:
    // `parent` gives the theme and the window the popup stays inside.
    explicit PopupFrame(QWidget* parent);

    // The widget inside the box; fill it with a layout.
    QWidget* content() const { return m_content; }
    // The size of the box (content plus nothing else) once laid out.
    QSize boxSize();
    // The rectangle, in global coordinates, of the window the popup belongs to.
    QRect windowRect() const;
    // Shows the popup with its box's top-left corner at `boxTopLeft` (global) and focuses it.
    void showAt(QPoint boxTopLeft);
    // Shows the popup at popupMenuPosition of `anchor` inside the window.
    void popupAt(QPoint anchor);
    // Closes the popup (closed() runs once).
    void dismiss();
    // Whether the box is painted (anchored panels draw their own).
    void setBoxPainted(bool painted) { m_boxPainted = painted; }

protected:
    // Runs once when the popup closes, however it closes.
    virtual void closed() {}

    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kShadowRoom = 16;
    int m_shadowRoom; // kShadowRoom in a translucent window, else 0
    QWidget* m_content;
    bool m_closed = false;
    bool m_boxPainted = true;
};

} // namespace velumo
