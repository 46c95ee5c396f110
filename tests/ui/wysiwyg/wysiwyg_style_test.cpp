/*
 * Checks how a palette, a page decoration and a body font become the text styles, line pitch and
 * paddings of the rich-text editor. The tests call the style functions directly, without a window,
 * and compare plain values. Stored font sizes are covered too: they may hold anything, while the
 * scale used for display has to stay within bounds.
 */
#include "ui/wysiwyg/wysiwyg_style.h"

#include "ui/theme/body_font.h"
#include "ui/theme/deco.h"
#include "ui/theme/palette.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;

TEST(WysiwygStyle, ShownFontScaleIsBoundedWhileAnyValueMayBeStored)
{
    struct Case {
        rt::Value stored;
        qreal scale;
    };
    // The scale is the stored size over 15, so 18.75 gives 1.25 and the integer 30 gives 2. The
    // result is held between 0.25 and 8; zero, negative, non-finite and non-numeric values fall
    // back to 1.
    const Case cases[] = {
        {18.75, 1.25},  {13.125, 0.875},         {1500000.0, 8},          {0.1, 0.25},
        {0.0, 1},       {-15.0, 1},              {std::nan(""), 1},       {HUGE_VAL, 1},
        {qint64(30), 2}, {QStringLiteral("big"), 1}, {rt::Value(), 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(displayFontScale(c.stored), c.scale) << c.stored.debugText().toStdString();
}

TEST(WysiwygStyle, RuledPaperFixesThePitchOfBodyAndHeadings)
{
    const Palette& palette = *Palette::byId(QStringLiteral("xuan"));
    Deco deco;
    deco.ruled = Ruled{26};
    const rt::EditorStyle ruled = wysiwygEditorStyle(palette, deco, BodyFont(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(ruled.fixedLinePitch, 26);
    const rt::TextStyle h1 = headingTextStyle(1, palette, deco, BodyFont());
    EXPECT_EQ(h1.font.pixelSize(), 24);
    // Line height is a factor of the font size, so 24 pixels times 26/24 lands on the 26 pixel
    // rule; a top padding of one whole rule keeps the heading on the ruled lines.
    EXPECT_DOUBLE_EQ(h1.lineHeight, 26.0 / 24);
    EXPECT_EQ(headingPadding(1, deco), QMarginsF(0, 26, 0, 0));

    const Deco plain;
    const rt::EditorStyle body = wysiwygEditorStyle(palette, plain, BodyFont(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(body.fixedLinePitch, 0);
    EXPECT_DOUBLE_EQ(body.body.lineHeight, 1.75);
    EXPECT_EQ(body.padding, QMarginsF(40, 0, 40, 0));
    EXPECT_EQ(headingTextStyle(2, palette, plain, BodyFont()).font.pixelSize(), 19);
    EXPECT_EQ(headingPadding(3, plain), QMarginsF(0, 8, 0, 4));
}

TEST(WysiwygStyle, HeadingWeightsAreTheThemesOnQtsScale)
{
    const Palette& palette = *Palette::byId(QStringLiteral("xuan"));
    const struct {
        int h1;
        int h2;
        QFont::Weight level1;
        QFont::Weight level2;
    } cases[] = {
        {700, 600, QFont::Bold, QFont::DemiBold},
        {600, 600, QFont::DemiBold, QFont::DemiBold},
        {500, 500, QFont::Medium, QFont::Medium},
        {700, 500, QFont::Bold, QFont::Medium},
    };
    for (const auto& c : cases) {
        Deco deco;
        deco.heading.h1Weight = c.h1;
        deco.heading.h2Weight = c.h2;
        EXPECT_EQ(headingTextStyle(1, palette, deco, BodyFont()).font.weight(), c.level1) << c.h1;
        EXPECT_EQ(headingTextStyle(2, palette, deco, BodyFont()).font.weight(), c.level2) << c.h2;
        // The weights set for h1 and h2 must not leak into the deeper levels, which stay DemiBold
        // in each case.
        for (int level = 3; level <= 6; ++level)
            EXPECT_EQ(headingTextStyle(level, palette, deco, BodyFont()).font.weight(), QFont::DemiBold) << level;
    }
}
