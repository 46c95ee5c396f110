/*
 * Checks the data behind the theme picker and the functions its controls call. themePickerModel
 * turns the settings into light and dark swatches plus, while following the system, one slot row
 * for each kind. tapThemeSwatch, pickThemeSlot and setFollowSystem go the other way and store a
 * choice through the controller. Their results are compared both in the settings file and in
 * memory, and each action must announce the change once.
 */
#include "ui/pickers/theme_picker_model.h"

#include "l10n/l.h"
#include "support/test_files.h"
#include "workspace/controller_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velumo {
namespace {

// Adds two readers to the controller fixture: one for what has reached the disk, one for what a
// model marks as selected.
struct ThemePickerModelTest : test::ControllerFixture {
    // The themes as the settings file holds them: theme, light theme, dark theme.
    QStringList stored() const
    {
        // Reads the file itself, not the controller, to prove that a change was saved. A missing
        // key gives an empty string, which then fails the comparison.
        const QJsonObject file = QJsonDocument::fromJson(test::readFile(appData.path() + QStringLiteral("/settings.json"))).object();
        return {file.value(QStringLiteral("theme")).toString(), file.value(QStringLiteral("lightTheme")).toString(),
                file.value(QStringLiteral("darkTheme")).toString()};
    }

    // Light themes come before dark ones, so while following the system the result is the light
    // choice and then the dark one.
    static QStringList selectedIds(const ThemePickerModel& model)
    {
        QStringList ids;
        for (const auto& item : model.light + model.dark)
            if (item.selected)
                ids << item.id;
        return ids;
    }
};

TEST_F(ThemePickerModelTest, ListsEveryThemeAndSelectsTheFixedOneOrTheTwoChoices)
{
    controller->setTheme(QStringLiteral("leather"));
    ThemePickerModel model = themePickerModel(controller->settings(), L::forLanguage(QStringLiteral("en")));
    EXPECT_FALSE(model.follow);
    // The sizes are asserted because the lines below index into both lists.
    ASSERT_EQ(model.light.size(), 13);
    ASSERT_EQ(model.dark.size(), 13);
    EXPECT_EQ(model.light.first(), (ThemeSwatchItem{QStringLiteral("xuan"), QStringLiteral("Rice Paper"), false}));
    EXPECT_EQ(model.dark.at(9).id, QStringLiteral("yehang"));
    // With a fixed theme just one swatch is selected, whichever list it is in.
    EXPECT_EQ(selectedIds(model), QStringList{QStringLiteral("leather")});
    EXPECT_TRUE(model.slotRows.isEmpty());

    // The pair is stored on its own; it takes effect in the model once the theme is "system".
    controller->setSystemThemes(QStringLiteral("washi"), QStringLiteral("moye"));
    controller->setTheme(QStringLiteral("system"));
    model = themePickerModel(controller->settings(), L::forLanguage(QStringLiteral("zh")));
    EXPECT_TRUE(model.follow);
    EXPECT_EQ(selectedIds(model), (QStringList{QStringLiteral("washi"), QStringLiteral("moye")}));
    EXPECT_EQ(model.dark.first().name, QStringLiteral("墨夜"));
    ASSERT_EQ(model.slotRows.size(), 2);
    EXPECT_EQ(model.slotRows.at(0).label, QStringLiteral("浅色时用"));
    EXPECT_EQ(model.slotRows.at(0).current, QStringLiteral("washi"));
    EXPECT_EQ(model.slotRows.at(0).options.size(), 13);
    EXPECT_TRUE(model.slotRows.at(1).dark);
    EXPECT_EQ(model.slotRows.at(1).current, QStringLiteral("moye"));
    // The slot's options keep the order of the dark list, which also starts with "moye".
    EXPECT_EQ(model.slotRows.at(1).options.first(), QStringLiteral("moye"));
}

TEST_F(ThemePickerModelTest, ControlsStoreTheThemesAsThePickerPromises)
{
    struct Case {
        const char* name;
        bool follow;                       // start following the system (light "xuan", dark "moye")
        std::function<void(WorkspaceController&)> act;
        QStringList expected;              // theme, light theme, dark theme in the settings file
    };
    const QString system = QStringLiteral("system");
    // A light swatch sets the pair, a dark swatch or a slot only its own side. The last argument
    // of setFollowSystem is the theme on screen: switching off stores it as the fixed theme, as
    // with "moye", and switching on leaves the stored pair as it was.
    const Case cases[] = {
        {"fixed: any swatch becomes the theme", false,
         [](WorkspaceController& c) { tapThemeSwatch(c, QStringLiteral("washi-dark")); },
         {QStringLiteral("washi-dark"), QStringLiteral("xuan"), QStringLiteral("moye")}},
        {"following: a light swatch brings its dark partner", true,
         [](WorkspaceController& c) { tapThemeSwatch(c, QStringLiteral("washi")); },
         {system, QStringLiteral("washi"), QStringLiteral("washi-dark")}},
        {"following: a dark swatch changes the dark choice only", true,
         [](WorkspaceController& c) { tapThemeSwatch(c, QStringLiteral("yehang")); },
         {system, QStringLiteral("xuan"), QStringLiteral("yehang")}},
        {"following: the light slot changes the light choice only", true,
         [](WorkspaceController& c) { pickThemeSlot(c, false, QStringLiteral("washi")); },
         {system, QStringLiteral("washi"), QStringLiteral("moye")}},
        {"following: the dark slot changes the dark choice only", true,
         [](WorkspaceController& c) { pickThemeSlot(c, true, QStringLiteral("legal-dark")); },
         {system, QStringLiteral("xuan"), QStringLiteral("legal-dark")}},
        {"switch off in dark mode keeps the dark theme on screen", true,
         [](WorkspaceController& c) { setFollowSystem(c, false, QStringLiteral("moye")); },
         {QStringLiteral("moye"), QStringLiteral("xuan"), QStringLiteral("moye")}},
        {"switch on follows the system", false,
         [](WorkspaceController& c) { setFollowSystem(c, true, QStringLiteral("xuan")); },
         {system, QStringLiteral("xuan"), QStringLiteral("moye")}},
        {"a slot ignores a theme of the other kind", true,
         [](WorkspaceController& c) { pickThemeSlot(c, true, QStringLiteral("washi")); },
         {system, QStringLiteral("xuan"), QStringLiteral("moye")}},
    };
    for (const Case& c : cases) {
        // Both settings are put back before each case, so no case depends on the one before it.
        controller->setSystemThemes(QStringLiteral("xuan"), QStringLiteral("moye"));
        controller->setTheme(c.follow ? system : QStringLiteral("xuan"));
        int announced = 0;
        // Connected only after the setup, whose own changes must not be counted.
        const auto connection = QObject::connect(controller.get(), &WorkspaceController::appearance, [&] { ++announced; });
        c.act(*controller);
        // The lambda refers to the local counter, so the connection must not outlive this round of
        // the loop.
        QObject::disconnect(connection);
        EXPECT_EQ(stored(), c.expected) << c.name;
        // One signal is expected even when a tap changes both choices, and also when a slot
        // ignores the theme and nothing stored changes.
        EXPECT_EQ(announced, 1) << c.name;
        const AppSettings& settings = controller->settings();
        EXPECT_EQ((QStringList{settings.theme(), settings.lightTheme(), settings.darkTheme()}), c.expected) << c.name;
    }
}

} // namespace
} // namespace velumo
