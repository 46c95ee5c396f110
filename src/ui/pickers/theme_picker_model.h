#pragma once
// The theme picker as plain data: what it lists and which entries are selected, read from the settings,
// and what each of its controls changes through the workspace controller. The view (theme_picker.h) shows
// this and calls these; tests drive them without widgets. UI thread only; nothing here fails (the settings
// ignore values that are not theme ids).

#include <QList>
#include <QString>
#include <QStringList>

namespace velumo {

class AppSettings;
class L;
class WorkspaceController;

struct ThemeSwatchItem {
    QString id;
    QString name;   // themeName of the id
    bool selected = false;

    bool operator==(const ThemeSwatchItem&) const = default;
};

// A row choosing the theme of one platform mode while the picker follows the system.
struct ThemeSlotItem {
    bool dark = false;      // the dark-mode row; else the light-mode one
    QString label;          // "In light mode" / "In dark mode"
    QString current;        // the theme id chosen for that mode
    QStringList options;    // the light or the dark theme ids, in table order

    bool operator==(const ThemeSlotItem&) const = default;
};

struct ThemePickerModel {
    // The theme setting is "system": the picker shows the switch on and the two slot rows.
    bool follow = false;
    QList<ThemeSwatchItem> light;   // the 13 light themes in table order
    QList<ThemeSwatchItem> dark;    // the 13 dark themes in table order
    QList<ThemeSlotItem> slotRows;  // light then dark while following; empty otherwise
};

// What the picker shows for the settings, with names and labels in the language of `l`. A swatch is
// selected when, while following the system, it is the light or the dark choice of its kind, and
// otherwise when it is the fixed theme.
ThemePickerModel themePickerModel(const AppSettings& settings, const L& l);

// A tap on the swatch of `id`: without following, the fixed theme; while following, a dark theme becomes
// the dark choice, and a light theme the light choice with its dark partner as the dark choice.
void tapThemeSwatch(WorkspaceController& controller, const QString& id);
// The follow-system switch. On: the theme follows the system. Off: the theme becomes `onScreen`, the id
// of the theme the window shows, so the look of that moment stays.
void setFollowSystem(WorkspaceController& controller, bool on, const QString& onScreen);
// A choice in a slot row's menu: only that mode's theme changes.
void pickThemeSlot(WorkspaceController& controller, bool darkSlot, const QString& id);

} // namespace velumo
