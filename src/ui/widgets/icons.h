#pragma once
// The line icons of the shared widgets (drop-down arrow, check mark, boxed plus and minus, open folder,
// close) and of the workspace screens (folder tree, trash row, title bar, library menu), painted with QPainter
// so that they take any palette colour. UI thread only.

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

namespace velumo {

enum class Icon {
    dropDown,
    check,
    boxedPlus,
    boxedMinus,
    folderOpen,
    close,
    // The workspace screens' icons.
    chevronRight,          // the folder tree's expand mark (turned a quarter for an expanded folder)
    folder,                // outlined folder
    folderOpenRounded,     // outlined open folder with rounded corners
    folderFill,            // the filled shape under a coloured folder's outline
    folderOpenRoundedFill,
    trash,                 // trash can outline
    plus,
    share,                 // a box with an arrow leaving it upwards
    lockClosed,
    lockOpen,
    openInNew,             // an arrow leaving a box to the upper right
};

// Paints `icon` centred in `box` (the icon's size is the box's smaller side) in `color`.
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
