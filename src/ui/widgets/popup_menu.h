#pragma once
// Popup menus: showContextMenu (the context menus of rows) and the drop-down of SelectField.
//
// A menu is a list of entries whose values are texts ("open", "delete", "lib:/path", …); the caller acts
// on the chosen value after the menu has closed, and only while the widget that opened it still exists.
// Menus open from PaletteZone::outer(context) without animation, go through the window's DialogService
// (answer VALUE chooses the entry with that value, or with that label, also inside a submenu), and close on
// a click outside, on Escape, or when an entry is chosen; a submenu closes alone on Escape, Left or a click
// on its menu. Entries are found by objectName: the entry's value.
// UI thread only.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace velumo {

struct MenuEntry {
    enum class Kind { item, divider, custom };
    // Ends the menu with a value; given to custom entries.
    using Choose = std::function<void(const QString& value)>;

    Kind kind = Kind::item;
    QString value;
    QString label;
    bool danger = false;    // label in the accent colour
    bool checked = false;   // a check mark at the right, in the accent colour
    // The entry's keys ("Ctrl+B"), in a column of their own at the right, in the secondary text colour.
    QString shortcut;
    // A submenu of these entries: the row shows an arrow at the right and opens them beside the menu (under
    // the pointer, on a click, or with Right or Enter); the value chosen there ends the menu.
    QList<MenuEntry> submenu;
    // A custom entry's widget (kind custom), made as a child of `parent` when the menu opens; `choose`
    // ends the menu.
    std::function<QWidget*(QWidget* parent, Choose choose)> build;
    // Values a custom entry can end the menu with (for tools that list the choices).
    QStringList customValues;
};

// An entry 32 px high: `label` at 13 px in the palette's text colour, or in its accent when `danger`.
MenuEntry menuItem(QString value, QString label, bool danger = false);
// A thin line between groups of entries.
MenuEntry menuDivider();
// An entry drawn by `build` (a row of swatches, …) that ends the menu through its `choose` callback with
// one of `values`.
MenuEntry menuCustom(std::function<QWidget*(QWidget* parent, MenuEntry::Choose choose)> build, QStringList values);

// Shows `entries` as a popup menu whose top-left corner is at the global position `position` (kept 8 px
// inside the window); answers the chosen entry's value, or none when the menu was dismissed.
QCoro::Task<std::optional<QString>> showContextMenu(QWidget* context, QPoint position, QList<MenuEntry> entries);

// Placement of a menu of `size` whose anchor is at `anchor` (global) inside the window rectangle `window`
// (global): at the anchor, then moved so that it stays at least 8 px inside the window (pinned at 8 px
// from the left or top when it is larger than the window).
QPoint popupMenuPosition(QPoint anchor, QSize size, QRect window);

struct DropDownOptions {
    int rowHeight = 34;   // each entry's height
    int minWidth = 0;     // the menu is at least this wide
};

// The drop-down of a field: a menu whose top-left corner is at the bottom-left of `anchor` (global), at
// least options.minWidth wide. Answers like showContextMenu.
QCoro::Task<std::optional<QString>> showDropDown(QWidget* context, QRect anchor, QList<MenuEntry> entries,
                                                 DropDownOptions options);

} // namespace velumo
