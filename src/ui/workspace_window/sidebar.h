#pragma once
// Sidebar: the left pane of the workspace — the library header with its menu (recent libraries, open, new,
// import, close), the search box, the folder tree (FolderTree) taking the remaining height, the Trash row,
// and a footer with "＋ New Folder" and the appearance buttons. The pane is re-themed with the palette's
// sidebar palette and drawn on the theme's sidebar paper: a plain box with a right border, or a paper sheet,
// under the sidebar texture, with leather stitches in the leather theme.
//
// The sidebar keeps no state beyond its search field's text. The text the user types is the search
// (WorkspaceController::setQuery on every edit); the only way back is that sync() empties the field when the
// controller's search text is empty, so the field never echoes the controller's text into itself.
// sync() re-reads the controller; the workspace page calls it on every notification.
//
// Keys: "libraryHeader", "search", "trashRow", "newFolderButton", "appearanceButtons"; the library menu's
// values are "open", "new", "import", "close", "lib:<root>", "current" and "reveal:<root>", its recent rows
// "recentLib:<name>" with their "revealLib:<name>" buttons. UI thread only.

#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace velumo {

class FolderTree;
class HoverRow;
class PaletteZone;
class WorkspaceController;

// The recent libraries the library menu lists: none when the list holds fewer than two roots and its first
// root is the open one; otherwise all of them, in order.
QStringList recentMenuRoots(const QStringList& recent, const QString& currentRoot);

class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(WorkspaceController& controller, QWidget* parent = nullptr);
    ~Sidebar() override;

    // Re-reads the controller and the theme.
    void sync();

    QLineEdit* searchField() const { return m_search; }
    FolderTree* tree() const { return m_tree; }

private:
    class SearchBox;
    class HeaderName;
    struct Look;

    void buildFrame();
    void openLibraryMenu();
    void syncHeader();
    void syncTrashRow();

    WorkspaceController& m_controller;
    PaletteZone* m_zone;
    QWidget* m_column;
    QWidget* m_headerBand;
    HoverRow* m_header;
    HeaderName* m_headerName;
    SearchBox* m_searchBox;
    QLineEdit* m_search;
    FolderTree* m_tree;
    HoverRow* m_trashRow;
    HoverRow* m_newFolder;
    QString m_lookKey;
};

} // namespace velumo
