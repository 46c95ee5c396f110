#pragma once
// TitleBar: the 40-px bar over the workspace's panes, in the theme's title-bar palette. Dragging it moves
// the window and a double click zooms it (WindowDragArea). From the left: room over the sidebar, the
// theme's seal, the breadcrumb (the library's name and the selected page's folders, each followed by
// "  /  ", then the page's title; without a page the library's name alone), and, while a page is selected, the share button, the read-only lock and,
// for Markdown pages, the Edit/Source switch. The breadcrumb starts 22 px right of the sidebar's edge and
// follows the sidebar splitter while it is dragged.
//
// The window keeps the desktop's own frame (close, minimise and resizing stay the window manager's), so the
// bar is the top strip of the window's content rather than a replacement for the frame.
//
// Keys: "titleBar", "breadcrumb", "titleSeal", "shareButton", "lockButton", "mode". UI thread only.

#include "domain/library_model.h"

#include <QWidget>
#include <optional>

namespace velumo {

class HoverRow;
class IconView;
class SegmentToggle;
class WorkspaceController;

// The breadcrumb's two parts: the muted trail (with a page every crumb followed by "  /  "; without one
// the library's name alone, so that the bar ends at the last thing it names) and the page's title (empty
// without a page).
struct Breadcrumb {
    QString trail;
    QString title;

    bool operator==(const Breadcrumb&) const = default;
};

Breadcrumb breadcrumbOf(const QString& libraryName, const std::optional<PageMeta>& page);

class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(WorkspaceController& controller, QWidget* parent = nullptr);
    ~TitleBar() override;

    // Re-reads the controller and the theme; `sidebarWidth` is the sidebar's drawn width.
    void sync(double sidebarWidth);

    const Breadcrumb& breadcrumb() const { return m_breadcrumb; }

private:
    class Bar;
    class Crumbs;

    void openShareMenu();

    WorkspaceController& m_controller;
    Bar* m_bar;
    QWidget* m_spacer;
    QWidget* m_seal = nullptr;
    QString m_sealKey;
    Crumbs* m_crumbs;
    QWidget* m_share;
    HoverRow* m_shareButton;
    QWidget* m_lock;
    HoverRow* m_lockButton;
    IconView* m_lockIcon;
    QWidget* m_mode;
    SegmentToggle* m_toggle;
    Breadcrumb m_breadcrumb;
};

} // namespace velumo
