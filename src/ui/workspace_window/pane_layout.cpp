/*
 * Pure arithmetic that turns stored widths and drag proposals into pane widths within their
 * limits, plus the test that chooses the trash layout.
 */
#include "ui/workspace_window/pane_layout.h"

#include "kit/text/text.h"
#include "workspace/workspace_controller.h"

#include <algorithm>

namespace velumo {

PaneWidths drawnPaneWidths(double available, double storedSidebar, double storedList, std::optional<double> sidebarDrag,
                           std::optional<double> listDrag)
{
    PaneWidths widths;
    widths.sidebar = sidebarDrag.value_or(storedSidebar);
    // The bound is itself kept at listMin or more, because the std::clamp below needs a low bound
    // no greater than its high one. With 800 available and a 208 sidebar it is 232, so a stored
    // list of 296 is drawn 232 wide.
    const double upper = std::clamp(available - widths.sidebar - PaneLimits::editorMin, PaneLimits::listMin,
                                    PaneLimits::listMax);
    widths.list = std::clamp(listDrag.value_or(storedList), PaneLimits::listMin, upper);
    return widths;
}

double sidebarDragWidth(double proposedEdge)
{
    return std::clamp(proposedEdge, PaneLimits::sidebarMin, PaneLimits::sidebarMax);
}

double listDragWidth(double proposedEdge, double sidebar)
{
    return std::clamp(proposedEdge - sidebar, PaneLimits::listMin, PaneLimits::listMax);
}

bool showsTrashLayout(const WorkspaceController& controller)
{
    return controller.trashSelected() && kit::trimJs(controller.query()).isEmpty();
}

} // namespace velumo
