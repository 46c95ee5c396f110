#include "ui/workspace_window/pane_layout.h"

#include <gtest/gtest.h>

namespace velumo {
namespace {

TEST(PaneLayoutTest, DrawnWidths)
{
    const struct {
        const char* name;
        double available;
        double storedSidebar, storedList;
        std::optional<double> sidebarDrag, listDrag;
        PaneWidths drawn;
    } cases[] = {
        {"stored widths in a wide window", 1400, 208, 296, {}, {}, {208, 296}},
        // 208 + 220 + 360 = 788: narrower windows keep the list at 220 and squeeze the editor.
        {"narrow window", 700, 208, 296, {}, {}, {208, 220}},
        {"just wide enough", 208 + 296 + 360, 208, 296, {}, {}, {208, 296}},
        // A stored 560 where only 300 fit is drawn at 300 (and stays 560 in the settings).
        {"stored list wider than the room", 208 + 300 + 360, 208, 560, {}, {}, {208, 300}},
        {"room above the list's maximum", 3000, 208, 900, {}, {}, {208, 560}},
        {"sidebar drag moves the room", 1000, 208, 560, 300.0, {}, {300, 340}},
        {"list drag wins over the stored width", 1400, 208, 296, {}, 400.0, {208, 400}},
        {"list drag still limited by the room", 900, 208, 296, {}, 500.0, {208, 332}},
    };
    for (const auto& row : cases) {
        const PaneWidths drawn = drawnPaneWidths(row.available, row.storedSidebar, row.storedList, row.sidebarDrag, row.listDrag);
        EXPECT_EQ(drawn.sidebar, row.drawn.sidebar) << row.name;
        EXPECT_EQ(drawn.list, row.drawn.list) << row.name;
    }
}

TEST(PaneLayoutTest, DragProposals)
{
    // The splitter started at 208 with the pointer at x 500; the pointer moved to 450, 300 and 900.
    EXPECT_EQ(proposedEdge(208, 500, 450), 158);
    EXPECT_EQ(sidebarDragWidth(proposedEdge(208, 500, 450)), 168);
    EXPECT_EQ(sidebarDragWidth(250), 250);
    EXPECT_EQ(sidebarDragWidth(900), 400);
    // The list splitter's proposal is an edge; the width is measured from the sidebar and only clamped to
    // the list's own range (the window's room applies when drawing).
    EXPECT_EQ(listDragWidth(208 + 300, 208), 300);
    EXPECT_EQ(listDragWidth(208 + 100, 208), 220);
    EXPECT_EQ(listDragWidth(208 + 900, 208), 560);
}

} // namespace
} // namespace velumo
