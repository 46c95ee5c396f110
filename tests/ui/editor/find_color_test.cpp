/*
 * Checks the colours of find matches and how they are laid over one run of rendered text. Match
 * ranges count from the start of the node while overlays count from the start of the run, so
 * highlightFound has to clip and shift them, and it must leave the run's click handler and cursor
 * alone.
 */
#include "ui/editor/find_color.h"

#include "support/qt_print.h"
#include "ui/theme/color_math.h"

#include <gtest/gtest.h>

using namespace velumo;
using kit::richtext::RunDecoration;

TEST(FindColor, BlendsTheSurfaceTowardsYellow)
{
    const Palette& light = *Palette::byId("xuan");
    const Palette& dark = *Palette::byId("moye");
    // The light palette takes more of the yellow than the dark one, 0.55 against 0.35.
    EXPECT_EQ(findColor(light), lerpColor(light.surface, rgb(0xF2C94C), 0.55));
    EXPECT_EQ(findColor(dark), lerpColor(dark.surface, rgb(0xF2C94C), 0.35));
    EXPECT_EQ(findCurrentColor(), rgb(0xFF8A1F));
}

TEST(FindColor, HighlightFoundPaintsTheMatchesOfOneRun)
{
    const Palette& palette = *Palette::byId("xuan");
    RunDecoration span;
    span.cursor = Qt::PointingHandCursor;
    span.onClick = [](const kit::richtext::RunClick&) { return true; };
    // The run covers offsets 10 … 20 of its node; matches at 8–12 (current) and 15–17 and 30–33.
    const QList<FoundRange> ranges = {{8, 12, true}, {15, 17, false}, {30, 33, false}};
    // The match 8–12 is clipped to 10–12 and becomes start 0, length 2; 15–17 becomes start 5,
    // length 2; 30–33 lies past the run and is dropped.
    const RunDecoration painted = highlightFound(span, 10, 10, ranges, palette);
    ASSERT_EQ(painted.overlays.size(), 2);
    EXPECT_EQ(painted.overlays.at(0).start, 0);
    EXPECT_EQ(painted.overlays.at(0).length, 2);
    EXPECT_EQ(painted.overlays.at(0).format.background().color(), rgb(0xFF8A1F));
    EXPECT_EQ(painted.overlays.at(0).format.foreground().color(), rgb(0x1B1B1B));
    EXPECT_EQ(painted.overlays.at(1).start, 5);
    EXPECT_EQ(painted.overlays.at(1).length, 2);
    EXPECT_EQ(painted.overlays.at(1).format.background().color(), findColor(palette));
    // Only the current match sets a text colour; the others keep the one the run has.
    EXPECT_FALSE(painted.overlays.at(1).format.hasProperty(QTextFormat::ForegroundBrush));
    // Links stay clickable.
    EXPECT_TRUE(bool(painted.onClick));
    EXPECT_EQ(painted.cursor, Qt::PointingHandCursor);

    // Unchanged: no ranges, an empty run, a run that already has overlays, no overlap.
    EXPECT_TRUE(highlightFound(span, 10, 10, {}, palette).overlays.isEmpty());
    EXPECT_TRUE(highlightFound(span, 10, 0, ranges, palette).overlays.isEmpty());
    EXPECT_TRUE(highlightFound(span, 40, 5, ranges, palette).overlays.isEmpty());
    RunDecoration decorated = span;
    decorated.overlays.append({0, 1, QTextCharFormat()});
    // The one overlay is the run's own: no highlight is added to it.
    EXPECT_EQ(highlightFound(decorated, 10, 10, ranges, palette).overlays.size(), 1);
}
