#pragma once
// WorkspacePage: the main window's screen while a library is open. The title bar over the panes: the
// sidebar, the page list and the editor pane; or, while the trash is shown and no search is entered, the
// sidebar, the trash list, a column for a trashed folder and the trash preview. Two invisible splitters
// ("splitter:sidebar", "splitter:list") resize the first two panes: a drag changes the drawn width at once,
// its release stores it in the settings (only when it changed), a double click restores the default width.
// The list is never drawn narrower than 220 px, and the editor keeps 360 px while the window is wide
// enough.
//
// Keys of the page, acting when the focused control does not take the key itself (an editor that handles
// Ctrl+F keeps it): Ctrl+N new page, Ctrl+Shift+N new folder, Ctrl+O open library, Ctrl+K focus the search
// box, Ctrl+E switch Edit/Source, Ctrl+F / Ctrl+G / Ctrl+Shift+G the editor's find actions (nothing without
// them), Ctrl+Shift+L the read-only lock, Esc (only during a search) back to the selected folder. When the
// menu bar binds the same keys, its items act first, with the same commands.
//
// Focus stays inside the page: whenever nothing has focus (a dialog closed, the focused control went away)
// and no dialog or menu is open, the page takes it back on the next event-loop turn, so the keys keep
// working without a click. When the focus was last inside the editor pane, it goes back to the pane's editor
// (the pane's focus proxy), so that typing goes on there; a menu or popup still open at that moment is
// waited for until it closes.
//
// The root view makes one page per library session, so opening another library starts afresh. The page
// re-reads the controller after every notification, once per event-loop turn. UI thread only.

#include "ui/widgets/coalesced_sync.h"
#include "ui/workspace_window/pane_layout.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace velumo {

class PageList;
class PaneSplitter;
class Sidebar;
class TitleBar;
class WorkspaceController;

class WorkspacePage : public QWidget {
    Q_OBJECT
public:
    explicit WorkspacePage(WorkspaceController& controller, QWidget* parent = nullptr);
    ~WorkspacePage() override;

    // Re-reads the controller now (normally it happens once per event-loop turn after a notification).
    void sync();

    Sidebar* sidebar() const { return m_sidebar; }
    PageList* pageList() const { return m_pageList; }
    TitleBar* titleBar() const { return m_titleBar; }
    QWidget* editorPane() const { return m_editor; }
    PaneSplitter* sidebarSplitter() const { return m_sidebarSplitter; }
    PaneSplitter* listSplitter() const { return m_listSplitter; }
    // The widths drawn now (with a running drag).
    PaneWidths drawnWidths() const;
    bool showsTrash() const { return m_showsTrash; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncLater();
    void layoutPanes();
    void syncTrashPanes();
    void storeWidths(std::optional<double> sidebar, std::optional<double> list);
    bool focusLost() const;
    void ensureFocus();
    // Runs ensureFocus once the popup closes.
    void watchPopup(QWidget* popup);

    WorkspaceController& m_controller;
    TitleBar* m_titleBar;
    QWidget* m_panes;
    Sidebar* m_sidebar;
    PageList* m_pageList;
    QWidget* m_editor;
    QWidget* m_trashList = nullptr;
    QWidget* m_trashPreview = nullptr;
    QPointer<QWidget> m_trashColumn;
    QString m_trashColumnItem;
    PaneSplitter* m_sidebarSplitter;
    PaneSplitter* m_listSplitter;
    std::optional<double> m_sidebarDrag;
    std::optional<double> m_listDrag;
    bool m_showsTrash = false;
    CoalescedSync m_syncLater{this, [this] { sync(); }};
    bool m_focusQueued = false;
    // The focus was last inside the editor pane (of the widgets inside the page).
    bool m_editorHadFocus = false;
    QPointer<QWidget> m_watchedPopup;
};

} // namespace velumo
