#pragma once
// What the menu bar shows: its menus, items, shortcuts, enabled states and check marks, decided from a plain
// summary of the controller's state. Pure; the menu bar widget (app_menus.h) only draws the result and runs
// the chosen item's key.
//
// Every item has a stable key, the objectName of its action: "menu:" and a name ("menu:newPage"),
// "menu:recent:" and a library root, "menu:theme:" and a theme value, "menu:language:" and a language
// value. Checked items carry "✓ " in front of their label, as the menus of this application always have.
// Every title and item has a mnemonic (mnemonics.h), the same letter in English and Chinese; names in the
// labels (libraries) show their "&" as it is.

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace velumo {

class L;

struct MenuItem {
    QString key;                // empty for a separator
    QString label;              // with its mnemonic (withoutMnemonic gives the text as it reads)
    QString shortcut;           // portable key sequence text ("Ctrl+Shift+N"); empty for none
    bool enabled = true;
    bool submenu = false;
    QList<MenuItem> items;      // the submenu's items

    bool isSeparator() const { return key.isEmpty(); }
    bool operator==(const MenuItem&) const = default;
};

struct Menu {
    QString key;
    QString title;
    QList<MenuItem> items;

    bool operator==(const Menu&) const = default;
};

// The state the menus depend on, read once per rebuild.
struct MenuState {
    bool libraryOpen = false;
    bool pageSelected = false;
    bool locked = false;
    QString theme = QStringLiteral("system");
    QString language = QStringLiteral("system");
    // The recent libraries that still exist: (root, display name), newest first.
    QList<std::pair<QString, QString>> recentLibraries;
    // The open library's root, when one is open.
    std::optional<QString> openRoot;
    // The quick panel's hotkey label while its service runs; none hides the quick panel items.
    std::optional<QString> quickPanelHotkey;
    bool fullScreen = false;
};

// The menus in order, as Linux desktops have them: File (ending with Quit), View, Help (About and the
// update check).
QList<Menu> buildMenus(const MenuState& state, const L& l);

// The item with the key anywhere in the menus (submenus included), or none.
std::optional<MenuItem> findMenuItem(const QList<Menu>& menus, const QString& key);

} // namespace velumo
