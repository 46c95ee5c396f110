#pragma once
// The rules of the workspace's pane widths and splitters, as pure functions: how wide the sidebar and the
// page (or trash) list are drawn from the stored widths and a running drag, what a drag proposes, and which
// layout the workspace shows. Widths are logical pixels.

#include <optional>

namespace velumo {

class WorkspaceController;

struct PaneLimits {
    static constexpr double sidebarMin = 168, sidebarMax = 400, sidebarDefault = 208;
    static constexpr double listMin = 220, listMax = 560, listDefault = 296;
    // The editor keeps at least this much while the window is wide enough.
    static constexpr double editorMin = 360;
};

struct PaneWidths {
    double sidebar = PaneLimits::sidebarDefault;
    double list = PaneLimits::listDefault;

    bool operator==(const PaneWidths&) const = default;
};

// The drawn widths in a row `available` wide: the sidebar is the drag width while a drag runs, else the
// stored one; the list is its drag width or stored width clamped to 220 … u, where u (the room that leaves
// the editor 360) is itself clamped to 220 … 560. A narrow window therefore squeezes the editor, never the
// list below 220.
PaneWidths drawnPaneWidths(double available, double storedSidebar, double storedList,
                           std::optional<double> sidebarDrag = std::nullopt,
                           std::optional<double> listDrag = std::nullopt);

// The sidebar drag width for a proposed splitter position: clamped to 168 … 400.
double sidebarDragWidth(double proposedEdge);
// The list drag width for a proposed position of the list splitter, the sidebar being `sidebar` wide:
// (proposed − sidebar) clamped to 220 … 560 (the window's room is applied when drawing, not here).
double listDragWidth(double proposedEdge, double sidebar);

// Where a splitter drag has come to: its recorded start position moved by the pointer's travel.
inline double proposedEdge(double startEdge, double startGlobalX, double globalX)
{
    return startEdge + globalX - startGlobalX;
}

// The trash layout shows while the trash is selected and no search text (trimmed) is entered.
bool showsTrashLayout(const WorkspaceController& controller);

} // namespace velumo
