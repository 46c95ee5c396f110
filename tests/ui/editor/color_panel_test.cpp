/*
 * Drives the text colour picker as a user would and checks its three kinds of answer: a hex
 * colour, "none" for clearing, and no value when dismissed. pickTextColor returns a task while the
 * panel is open; the test finds the panel, acts on it, and only then waits for the task. Waiting
 * first would block on a choice nobody makes.
 */
#include "ui/editor/color_panel.h"

#include "kit/async/wait_for.h"
#include "support/qt_print.h"
#include "ui/editor/custom_color_dialog.h"
#include "ui/editor/text_colors.h"
#include "ui/theme/apply_theme.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

struct PanelFixture : ::testing::Test {
    QWidget window;
    QWidget* anchor = nullptr;

    void SetUp() override
    {
        // The anchor is created before the window is shown, so it appears with it; as a child it
        // is also deleted with the window.
        applyTheme(&window, buildTheme(Palette::byId("moye")));
        anchor = new QWidget(&window);
        anchor->setGeometry(40, 10, 27, 27);
        window.resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // The open panel, once it is shown.
    ColorPanel* panel()
    {
        QApplication::processEvents();
        for (QWidget* widget : QApplication::allWidgets()) {
            // The visibility check passes over a panel that is closed but not yet deleted, which
            // matters when one test opens two in turn.
            if (auto* found = qobject_cast<ColorPanel*>(widget); found && found->isVisible())
                return found;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(PanelFixture, APresetAnswersItsStoredHexWhateverTheTheme)
{
    auto task = pickTextColor(anchor);
    ColorPanel* open = panel();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->width(), 180);
    QWidget* red = open->findChild<QWidget*>("color:red");
    ASSERT_NE(red, nullptr);
    // Its swatch shows the dark theme's Vermilion.
    const QImage swatch = red->grab().toImage();
    // The swatch follows the theme while the answer below is the fixed stored hex, so a page's
    // colour does not depend on the theme it was picked in.
    EXPECT_EQ(swatch.pixelColor(12, 12), Palette::byId("moye")->textColors.at(0));
    EXPECT_EQ(red->toolTip(), QString()) << "the tooltip is shown after a delay, not set";
    QTest::mouseClick(red, Qt::LeftButton);
    EXPECT_EQ(kit::waitFor(std::move(task)), "#ba3728");
}

TEST_F(PanelFixture, ClearAndDismiss)
{
    auto clear = pickTextColor(anchor);
    ColorPanel* open = panel();
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open->findChild<QWidget*>("color:none"), Qt::LeftButton);
    EXPECT_EQ(kit::waitFor(std::move(clear)), "none");

    auto dismissed = pickTextColor(anchor);
    open = panel();
    ASSERT_NE(open, nullptr);
    QTest::keyClick(open, Qt::Key_Escape);
    EXPECT_EQ(kit::waitFor(std::move(dismissed)), std::nullopt);
}

TEST_F(PanelFixture, CustomOpensTheDialog)
{
    auto task = pickTextColor(anchor);
    ColorPanel* open = panel();
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open->findChild<QWidget*>("color:custom"), Qt::LeftButton);
    CustomColorDialog* dialog = nullptr;
    // The dialog may need several rounds of events to appear; the limit of 20 turns a missing one
    // into a failure rather than an endless loop. The same task carries on from the panel to the
    // dialog's answer.
    for (int i = 0; i < 20 && !dialog; ++i) {
        QApplication::processEvents();
        dialog = window.findChild<CustomColorDialog*>();
    }
    ASSERT_NE(dialog, nullptr);
    dialog->model().editHex("#123456");
    dialog->submit();
    EXPECT_EQ(kit::waitFor(std::move(task)), "#123456");
}
