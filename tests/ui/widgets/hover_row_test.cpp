/*
 * Checks how a row looks and how it answers the mouse. The look is computed from the palette, the
 * selected and hovered states, the style and a flag for the lifted card, so most of it is compared
 * as plain values without a widget. The last test clicks a real row, counts its signals and reads
 * the look that its own state produces.
 */
#include "ui/widgets/hover_row.h"

#include "ui/theme/color_math.h"
#include "ui/theme/palette.h"
#include "ui/theme/paper_sheet.h"
#include "widget_fixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace velumo {
namespace {

TEST(HoverRowLook, FillBarAndInkByStyleAndState)
{
    const PalettePtr plain = Palette::byId(QStringLiteral("xuan"));
    const PalettePtr inked = Palette::byId(QStringLiteral("bauhaus-dark"));
    // The table below relies on this difference: the hover tint has alpha 0.5 without `selInk` and
    // 0.18 with it. A palette that changed would fail here and not in a puzzling case.
    ASSERT_FALSE(plain->selInk);
    ASSERT_TRUE(inked->selInk);
    const struct {
        PalettePtr palette;
        bool selected;
        bool hovered;
        SelectStyle style;
        double fillAlpha;   // of the highlight colour
        bool bar;
        bool marked;
    } cases[] = {
        {plain, true, false, SelectStyle::fill, plain->highlight.alphaF(), false, true},
        {plain, true, false, SelectStyle::bookmark, plain->highlight.alphaF(), true, true},
        {plain, true, false, SelectStyle::text, 0, false, false},   // the caller marks it in the content
        {plain, true, true, SelectStyle::text, 0.5, false, false},  // still shows the hover tint
        {plain, false, true, SelectStyle::fill, 0.5, false, false},
        {inked, false, true, SelectStyle::fill, 0.18, false, false},
        {plain, false, false, SelectStyle::bookmark, 0, false, false},
    };
    for (const auto& c : cases) {
        const HoverRowLook look = hoverRowLook(*c.palette, c.selected, c.hovered, c.style, false);
        EXPECT_FALSE(look.card);
        // A row without a fill keeps the highlight's colour and has alpha 0, so this holds in
        // every case.
        EXPECT_EQ(look.fill.rgb(), c.palette->highlight.rgb());
        // One step of an 8-bit alpha is about 0.004, so rounding moves a value by at most 0.002.
        EXPECT_NEAR(look.fill.alphaF(), c.fillAlpha, 0.003);
        EXPECT_EQ(look.bookmarkBar, c.bar);
        EXPECT_EQ(look.marked, c.marked);
    }
}

TEST(HoverRowLook, TheLiftedCardRisesAndTiltsWhenSelected)
{
    const PalettePtr light = Palette::byId(QStringLiteral("paper3d"));
    const PalettePtr dark = Palette::byId(QStringLiteral("paper3d-dark"));
    const HoverRowLook selected = hoverRowLook(*light, true, false, SelectStyle::fill, true);
    EXPECT_TRUE(selected.card);
    EXPECT_DOUBLE_EQ(selected.lift, 3);
    EXPECT_DOUBLE_EQ(selected.tilt, -0.010471966666666666);
    EXPECT_EQ(selected.border, withAlpha(light->accent, 0.5));
    ASSERT_EQ(selected.shadows.size(), 3);
    // Two shadows are those of a paper sheet; the third is the card's own.
    EXPECT_EQ(selected.shadows.mid(0, 2), PaperSheet::sheetShadow(*light, 4).mid(0, 2));
    EXPECT_EQ(selected.shadows[2], (BoxShadow{withAlpha(Qt::black, 0.2), QPointF(0, 14), 22}));

    const HoverRowLook hovered = hoverRowLook(*dark, false, true, SelectStyle::fill, true);
    EXPECT_DOUBLE_EQ(hovered.lift, 1.2);
    EXPECT_DOUBLE_EQ(hovered.tilt, 0);
    EXPECT_EQ(hovered.border.alpha(), 0);
    // A hovered card is lifted by 0.4 of the selected card's 3, and its own shadow follows: alpha
    // 0.4 + 0.024 = 0.424 and offset 3.2 + 6 = 9.2. With a factor of 1 the same offset formula
    // gives the selected card's 14.
    EXPECT_EQ(hovered.shadows[2], (BoxShadow{withAlpha(Qt::black, 0.4 + 0.06 * 0.4), QPointF(0, 0.4 * 8 + 6), 16}));
    EXPECT_EQ(hovered.cardFill, dark->surface);
}

TEST(HoverRow, ClicksReachTheirListenersAndOthersPassToTheParent)
{
    test::ThemedWindow window;
    auto* layout = new QVBoxLayout(window.get());
    auto* row = new HoverRow(new QLabel(QStringLiteral("Notes")));
    row->setObjectName(QStringLiteral("folder:notes"));
    row->setFixedHeight(30);
    layout->addWidget(row);
    QApplication::processEvents();

    QSignalSpy taps(row, &HoverRow::tapped);
    QSignalSpy secondary(row, &HoverRow::secondaryTapped);
    // The padding and the label both take the click.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(row->child(), Qt::LeftButton);
    EXPECT_EQ(taps.size(), 2);
    QTest::mouseClick(row, Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(secondary.size(), 1);
    // The position is sent in global coordinates, not in the row's own.
    EXPECT_EQ(secondary[0][0].toPoint(), row->mapToGlobal(QPoint(5, 5)));

    row->setSelected(true);
    EXPECT_TRUE(row->look().marked);
    // The row stays selected; changing the style alone updates its look.
    row->setSelectStyle(SelectStyle::text);
    EXPECT_FALSE(row->look().marked);
}

} // namespace
} // namespace velumo
