/*
 * Turns the theme settings into the picker's lists, and its taps into setter calls on the
 * controller. The setting "system" decides between two modes: while following, the light and the
 * dark choice are each selected in their list and have a slot row; otherwise a single fixed id is.
 * The model is a snapshot, so a change shows after themePickerModel is called again.
 */
#include "ui/pickers/theme_picker_model.h"

#include "domain/theme_ids.h"
#include "l10n/l.h"
#include "platform/app_settings.h"
#include "ui/theme/theme_name.h"
#include "workspace/workspace_controller.h"

namespace velumo {

namespace {

QList<ThemeSwatchItem> swatches(const QStringList& ids, const QString& selectedId, const L& l)
{
    QList<ThemeSwatchItem> items;
    for (const QString& id : ids)
        items << ThemeSwatchItem{id, themeName(l, id), id == selectedId};
    return items;
}

} // namespace

ThemePickerModel themePickerModel(const AppSettings& settings, const L& l)
{
    ThemePickerModel model;
    model.follow = settings.theme() == QLatin1String("system");
    // Without following, both lists are compared with the same id, so a fixed dark theme leaves
    // the light list without a selection.
    model.light = swatches(lightThemeIds(), model.follow ? settings.lightTheme() : settings.theme(), l);
    model.dark = swatches(darkThemeIds(), model.follow ? settings.darkTheme() : settings.theme(), l);
    if (model.follow) {
        model.slotRows << ThemeSlotItem{false, l.themeInLightMode(), settings.lightTheme(), lightThemeIds()};
        model.slotRows << ThemeSlotItem{true, l.themeInDarkMode(), settings.darkTheme(), darkThemeIds()};
    }
    return model;
}

void tapThemeSwatch(WorkspaceController& controller, const QString& id)
{
    if (controller.settings().theme() != QLatin1String("system"))
        controller.setTheme(id);
    else if (darkThemeIds().contains(id))
        controller.setSystemThemes(std::nullopt, id);
    else
        controller.setSystemThemes(id, themePairOf(id));
}

void setFollowSystem(WorkspaceController& controller, bool on, const QString& onScreen)
{
    controller.setTheme(on ? QStringLiteral("system") : onScreen);
}

void pickThemeSlot(WorkspaceController& controller, bool darkSlot, const QString& id)
{
    // The nullopt stands for the mode whose theme is to stay as it is.
    if (darkSlot)
        controller.setSystemThemes(std::nullopt, id);
    else
        controller.setSystemThemes(id, std::nullopt);
}

} // namespace velumo
