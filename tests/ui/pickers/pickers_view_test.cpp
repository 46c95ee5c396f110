// The picker views over their models: keys, tooltips and that a click reaches the settings.
#include "ui/pickers/appearance_buttons.h"
#include "ui/pickers/font_picker.h"
#include "ui/pickers/theme_picker.h"

#include "../widgets/widget_fixture.h"
#include "domain/theme_ids.h"
#include "l10n/l.h"
#include "support/fontconfig_family.h"
#include "ui/theme/theme_name.h"
#include "ui/widgets/hover_row.h"
#include "workspace/controller_fixture.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTest>

namespace velumo {
namespace {

// Adds a click helper to the controller fixture, so the tests can act on a picker as a user would
// and then read the controller's settings.
struct PickersViewTest : test::ControllerFixture {
    // Finds the widget by object name at the moment of the click, because a picker may replace its
    // children after a change. Events are processed beforehand so that pending layout is done and
    // the centre of the rectangle is right. The two passes afterwards also deliver events that the
    // first one posts. A missing widget ends only this helper, not the test that called it.
    void click(QWidget* root, const QString& key)
    {
        QApplication::processEvents();
        QWidget* target = root->findChild<QWidget*>(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

TEST_F(PickersViewTest, AppearanceButtonsNameTheThemeOnScreenAndTheSettings)
{
    // The window shows "leather" while the controller's theme is left alone, so the theme tooltip
    // must come from the window and the other two from the settings.
    test::ThemedWindow window("leather", "en");
    QWidget* buttons = createAppearanceButtons(*controller, window.get());
    buttons->show();
    QApplication::processEvents();
    const auto tip = [&](const char* key) { return buttons->findChild<QWidget*>(QString::fromLatin1(key))->toolTip(); };
    EXPECT_EQ(tip("themeButton"), QStringLiteral("Theme: Leather Journal"));
    EXPECT_EQ(tip("bodyFontButton"), QStringLiteral("Body font：Match theme"));
    EXPECT_EQ(tip("languageButton"), QStringLiteral("Interface language：System"));
    controller->setLanguage(QStringLiteral("en"));
    kit::waitFor(controller->setBodyFont(QStringLiteral("system")));
    // The tooltip is refreshed through the event loop, so the test polls instead of reading it
    // once.
    EXPECT_TRUE(test::spinUntil([&] { return tip("languageButton") == QStringLiteral("Interface language：English"); }));
    EXPECT_EQ(tip("bodyFontButton"), QStringLiteral("Body font：") + test::fontconfigFamily(QStringLiteral("sans-serif")));
}

TEST_F(PickersViewTest, ThemePickerClicksChangeTheThemesAndTheOpenPickerFollows)
{
    // A fixed theme is set first, because the light and dark slots exist only while the picker
    // follows the system.
    controller->setTheme(QStringLiteral("xuan"));
    test::ThemedWindow window("xuan", "en");
    QWidget* picker = createThemePicker(*controller, window.get());
    picker->show();
    // The picker shows 13 light and 13 dark themes, one swatch each.
    EXPECT_EQ(picker->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^swatch:"))).size(), 26);
    EXPECT_EQ(picker->findChild<QWidget*>(QStringLiteral("themeSlot:light")), nullptr);

    click(picker, QStringLiteral("swatch:washi-dark"));
    EXPECT_EQ(controller->settings().theme(), QStringLiteral("washi-dark"));

    click(picker, QStringLiteral("followSystem"));
    EXPECT_EQ(controller->settings().theme(), QStringLiteral("system"));
    // The slots appear when the open picker updates itself. Only after that is the switch looked
    // up, as an earlier pointer might belong to a widget that has been replaced.
    EXPECT_TRUE(test::spinUntil([&] { return picker->findChild<QWidget*>(QStringLiteral("themeSlot:light")) != nullptr; }));
    auto* follow = picker->findChild<QAbstractButton*>(QStringLiteral("followSystem"));
    ASSERT_NE(follow, nullptr);
    EXPECT_TRUE(follow->isChecked());

    // While following the system, a light swatch sets both choices: "nordic" brings "nordic-dark"
    // with it.
    click(picker, QStringLiteral("swatch:nordic"));
    EXPECT_EQ(controller->settings().lightTheme(), QStringLiteral("nordic"));
    EXPECT_EQ(controller->settings().darkTheme(), QStringLiteral("nordic-dark"));

    // Off again: the theme on screen (this window shows "xuan") stays.
    click(picker, QStringLiteral("followSystem"));
    // The result is the window's theme, not "nordic", which is the stored light choice at this
    // point.
    EXPECT_EQ(controller->settings().theme(), QStringLiteral("xuan"));
}

// Every theme's name shows whole under its swatch, in every theme's interface font and both languages: on
// one line or two, never cut.
TEST_F(PickersViewTest, ThemeNamesShowWholeUnderTheirSwatches)
{
    for (const ThemeIdEntry& entry : themeIdTable()) {
        for (const char* language : {"en", "zh"}) {
            test::ThemedWindow window(qPrintable(entry.id), language);
            QWidget* picker = createThemePicker(*controller, window.get());
            picker->show();
            QApplication::processEvents();
            const L& texts = L::forLanguage(QString::fromLatin1(language));
            for (const ThemeIdEntry& shown : themeIdTable()) {
                // Names the failing combination as window theme, language and swatch, for example
                // "leather/en/xuan".
                const QString where = entry.id + QLatin1Char('/') + QString::fromLatin1(language) + QLatin1Char('/') + shown.id;
                auto* swatch = picker->findChild<QWidget*>(QStringLiteral("swatch:") + shown.id);
                ASSERT_NE(swatch, nullptr) << qPrintable(where);
                const QString name = themeName(texts, shown.id);
                // The font and width are taken from the real swatch after layout, since both
                // depend on the window's theme.
                const SwatchName drawn = swatchName(name, swatch->font(), swatch->width());
                // Joining the lines with spaces must give back the full name, so a break may fall
                // only at a space and nothing may be dropped. A Chinese name without spaces
                // therefore has to stay on one line.
                EXPECT_EQ(drawn.lines.join(QLatin1Char(' ')), name.simplified()) << qPrintable(where);
                EXPECT_LE(drawn.lines.size(), 2) << qPrintable(where);
                // The font may shrink to make a name fit, but not below 9 pixels.
                EXPECT_GE(drawn.font.pixelSize(), 9) << qPrintable(where);
                for (const QString& line : drawn.lines) {
                    // Measured with the font that swatchName returned, which can be smaller than
                    // the swatch's own.
                    EXPECT_LE(QFontMetricsF(drawn.font).horizontalAdvance(line), swatch->width()) << qPrintable(where);
                }
            }
            // Deleted before the window goes out of scope. Qt takes a deleted child off its
            // parent, so the window does not delete it again.
            delete picker;
        }
    }
}

TEST_F(PickersViewTest, FontPickerRowsChooseTheFonts)
{
    test::ThemedWindow window("moye", "zh");
    QWidget* picker = createFontPicker(*controller, window.get());
    picker->show();
    QApplication::processEvents();
    auto* themeRow = picker->findChild<HoverRow*>(QStringLiteral("fontRow:theme"));
    ASSERT_NE(themeRow, nullptr);
    EXPECT_TRUE(themeRow->isSelected());
    // No catalogue was fetched, so the picker offers the retry entry next to the fixed rows.
    EXPECT_NE(picker->findChild<QWidget*>(QStringLiteral("fontRetry")), nullptr);

    click(picker, QStringLiteral("fontRow:system"));
    // Choosing a font is asynchronous, so the setting may change some time after the click.
    EXPECT_TRUE(test::spinUntil([&] { return controller->settings().bodyFont() == QLatin1String("system"); }));
    EXPECT_TRUE(test::spinUntil([&] {
        // The row is looked up again on each poll and may be absent for a moment while the list is
        // rebuilt; a pointer kept from before could dangle.
        auto* row = picker->findChild<HoverRow*>(QStringLiteral("fontRow:system"));
        return row && row->isSelected();
    }));
}

} // namespace
} // namespace velumo
