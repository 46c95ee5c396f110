/*
 * Checks the custom colour choice in two layers: the model alone, fed with positions and texts,
 * then the dialog with its field, contrast note and buttons. Text typed into the field sets the
 * colour when valid, and the accepted answer is its full six-digit form. An invalid text has no
 * answer, which keeps the dialog from closing with OK.
 */
#include "ui/editor/custom_color_dialog.h"

#include "kit/async/wait_for.h"
#include "support/qt_print.h"
#include "ui/editor/color_panel.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/color_math.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;

TEST(CustomColorModel, PadHueAndField)
{
    CustomColorModel model;
    EXPECT_EQ(model.hexText(), "#2f5d9e");
    EXPECT_EQ(model.accepted(), "#2f5d9e");

    // Beyond the pad's edges saturation and value stay within 0 … 1.
    model.pressPad(QPointF(400, -30));
    EXPECT_DOUBLE_EQ(model.saturation(), 1);
    EXPECT_DOUBLE_EQ(model.value(), 1);
    model.pressPad(QPointF(-5, 500));
    EXPECT_DOUBLE_EQ(model.saturation(), 0);
    EXPECT_DOUBLE_EQ(model.value(), 0);
    EXPECT_EQ(model.hexText(), "#000000");
    // The right end of the hue bar, 280, is hue 360, the same red as hue 0. Saturation and value
    // must be raised to 1 first, since at value 0 each hue is black.
    model.pressPad(QPointF(280, 0));
    model.pressHue(280);
    EXPECT_DOUBLE_EQ(model.hue(), 360);
    EXPECT_EQ(model.hexText(), "#ff0000");
    model.pressHue(-10);
    EXPECT_DOUBLE_EQ(model.hue(), 0);

    // A valid text sets the colour without being rewritten; others change nothing but the text.
    model.editHex("#fff");
    EXPECT_EQ(model.hexText(), "#fff");
    EXPECT_EQ(model.color(), QColor(Qt::white));
    EXPECT_EQ(model.accepted(), "#ffffff");
    model.editHex("xyz");
    EXPECT_EQ(model.color(), QColor(Qt::white));
    EXPECT_EQ(model.accepted(), std::nullopt);

    EXPECT_EQ(CustomColorModel::sampleText(5.24), "Aa  5.2:1");
}

TEST(CustomColorDialog, OkNeedsAValidColourAndLowContrastWarns)
{
    QWidget window;
    applyTheme(&window, buildTheme(Palette::byId("xuan")));
    window.show();
    auto* dialog = new CustomColorDialog(&window);
    dialog->show();
    auto* field = dialog->findChild<QLineEdit*>("customColorField");
    auto* note = dialog->findChild<QLabel*>("customColorNote");
    ASSERT_TRUE(field && note);
    EXPECT_EQ(note->text(), "Custom colors do not adapt to themes and may be hard to read in dark themes");

    field->selectAll();
    QTest::keyClicks(field, "#fff");
    EXPECT_EQ(field->text(), "#fff");
    const double ratio = contrastRatio(Qt::white, Palette::byId("xuan")->surface);
    // Guards the premise: the note carries the ratio only for contrast below 4.5.
    ASSERT_LT(ratio, 4.5);
    EXPECT_TRUE(note->text().endsWith(QString::fromUtf8("（%1:1 < 4.5:1）").arg(ratio, 0, 'f', 1)));
    EXPECT_EQ(note->palette().color(QPalette::WindowText), Palette::byId("xuan")->accent);

    field->setText("xyz");
    // setText does not emit textEdited, whereas a typed key does, so the "q" makes this count as
    // an edit by the user.
    QTest::keyClicks(field, "q");
    dialog->submit();
    EXPECT_TRUE(dialog->isVisible()) << "OK with an invalid text leaves the dialog open";
    field->selectAll();
    QTest::keyClicks(field, "#fff");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->answer(), "#ffffff");
    // Deleted while its parent window still exists, so the window does not delete it a second
    // time.
    delete dialog;
}

TEST(CustomColorDialog, CancelAnswersNone)
{
    QWidget window;
    applyTheme(&window, buildTheme(Palette::byId("xuan")));
    window.show();
    auto task = showCustomColorDialog(&window);
    // Lets the dialog appear before it is looked up; the task finishes only after the click on
    // Cancel.
    QApplication::processEvents();
    auto* dialog = window.findChild<CustomColorDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("customColor:cancel")->click();
    EXPECT_EQ(kit::waitFor(std::move(task)), std::nullopt);
}
