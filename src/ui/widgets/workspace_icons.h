#pragma once
// The line icons of the workspace screens (folder tree, trash row, title bar, library menu), painted with
// QPainter so that they take any palette colour. UI thread only.

#include <QColor>
#include <QWidget>

class QPainter;
class QRectF;

namespace velumo {

enum class WorkspaceIcon {
    chevronRight,    // the folder tree's expand mark (turned a quarter for an expanded folder)
    folder,          // outlined folder
    folderOpen,      // outlined open folder
    folderFill,      // the filled shape under a coloured folder's outline
    folderOpenFill,
    trash,           // trash can outline
    plus,
    share,           // a box with an arrow leaving it upwards
    lockClosed,
    lockOpen,
    openInNew,       // an arrow leaving a box to the upper right
};

// Paints `icon` centred in `box` (the icon's size is the box's smaller side) in `color`.
void paintWorkspaceIcon(QPainter& painter, WorkspaceIcon icon, const QRectF& box, const QColor& color);

// A fixed-size widget showing one icon; without an explicit colour it takes the palette's muted colour at
// paint time.
class WorkspaceIconView : public QWidget {
    Q_OBJECT
public:
    WorkspaceIconView(WorkspaceIcon icon, int size, QWidget* parent = nullptr);

    WorkspaceIcon icon() const { return m_icon; }
    void setIcon(WorkspaceIcon icon);
    // An invalid colour returns to the palette's muted colour.
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkspaceIcon m_icon;
    QColor m_color;
};

} // namespace velumo
