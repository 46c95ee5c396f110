#pragma once
// FolderTree: the scrolling middle of the sidebar ("sidebarList") — the "Folders" section with the colour
// filter's swatches and the folder rows (indent guides, chevrons, coloured folder icons, page counts), the
// "Smart views" section with its add button and view rows, and the "Tags" section with tag chips.
//
// It is a list view over a model of items (section headers, folder rows, view rows, lines of chips, gaps)
// drawn by a delegate, so a library with thousands of folders costs nothing for the rows out of sight.
// The rows are rebuilt from the controller by sync() (buildFolderRows); what is selected or hovered is read
// while painting. A click on a folder row selects the folder, or toggles it when it is the selected folder
// and has subfolders; its chevron toggles it without selecting; secondary clicks open the folder and view
// menus. Rows cannot be dragged and the list takes no keyboard focus.
//
// Keys: rows carry "folder:<path>" and "viewRow:<id>" as their item key (ItemKeyRole); the parts inside
// rows — "folderToggle:<path>", "folderIcon:<path>", "colorFilter:<name>", "newView", "tagRow:<tag>" —
// are found with keyRect(). UI thread only.

#include <QListView>
#include <QStringList>

namespace velumo {

class FolderTreeModel;
class WorkspaceController;

class FolderTree : public QListView {
    Q_OBJECT
public:
    explicit FolderTree(WorkspaceController& controller, QWidget* parent = nullptr);
    ~FolderTree() override;

    WorkspaceController& controller() const { return m_controller; }

    // Rebuilds the items from the controller (a model reset only when they changed) and repaints.
    void sync();

    // Where a row or a part with this key lies, in viewport coordinates; an empty rectangle when nothing
    // shown carries the key. Scrolls the key's row into view first. (Invokable: `velumo-probe ui` clicks
    // parts through it.)
    Q_INVOKABLE QRect keyRect(const QString& key);
    // The keys of every row and part, in list order (for tests and tools).
    QStringList keys() const;
    // The key under the hovered pointer ("" when none).
    const QString& hoveredKey() const { return m_hovered; }

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The key of the part or row under a viewport position, with the row's index.
    QString keyAt(const QPoint& pos, int* row = nullptr) const;
    void setHovered(const QString& key);
    void activate(const QString& key);

    WorkspaceController& m_controller;
    FolderTreeModel* m_model;
    QString m_hovered;
    QString m_pressed;
    int m_syncedWidth = -1;
};

} // namespace velumo
