#include "ui/app/menu_model.h"

#include "l10n/l.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme_name.h"

namespace velumo {

namespace {

const QString kCheck = QStringLiteral("✓ ");

MenuItem item(const QString& name, const QString& label, const QString& shortcut = {}, bool enabled = true)
{
    MenuItem entry;
    entry.key = QStringLiteral("menu:") + name;
    entry.label = label;
    entry.shortcut = shortcut;
    entry.enabled = enabled;
    return entry;
}

MenuItem separator()
{
    return MenuItem();
}

MenuItem submenu(const QString& name, const QString& label, QList<MenuItem> items)
{
    MenuItem entry = item(name, label);
    entry.submenu = true;
    entry.items = std::move(items);
    return entry;
}

QString checked(bool on, const QString& label)
{
    return on ? kCheck + label : label;
}

Menu applicationMenu(const MenuState& state, const L& l)
{
    Menu menu{QStringLiteral("menu:app"), l.appName(), {}};
    menu.items << item(QStringLiteral("about"), l.aboutVelumo())
               << item(QStringLiteral("checkForUpdates"), l.checkForUpdates()) << separator();
    if (state.quickPanelHotkey)
        menu.items << item(QStringLiteral("quickPanelShortcut"), l.quickPanelShortcut()) << separator();
    // Of the system's Hide, Hide Others and Show All, a Linux desktop has only hiding the window.
    menu.items << item(QStringLiteral("hide"), l.hideVelumo(), QStringLiteral("Ctrl+H")) << separator()
               << item(QStringLiteral("quit"), l.statusQuit(), QStringLiteral("Ctrl+Q"));
    return menu;
}

Menu fileMenu(const MenuState& state, const L& l)
{
    const bool open = state.libraryOpen;
    Menu menu{QStringLiteral("menu:file"), l.fileMenu(), {}};
    menu.items << item(QStringLiteral("newPage"), l.newPageMenu(), QStringLiteral("Ctrl+N"), open)
               << item(QStringLiteral("newFolder"), l.newFolderMenu(), QStringLiteral("Ctrl+Shift+N"), open)
               << separator() << item(QStringLiteral("newLibrary"), l.newLibraryMenu())
               << item(QStringLiteral("import"), l.importFromSnipora())
               << item(QStringLiteral("openLibrary"), l.openLibraryMenu(), QStringLiteral("Ctrl+O"));
    if (!state.recentLibraries.isEmpty()) {
        QList<MenuItem> recent;
        for (const auto& [root, name] : state.recentLibraries)
            recent << item(QStringLiteral("recent:") + root, name, {}, state.openRoot != root);
        menu.items << submenu(QStringLiteral("openRecent"), l.openRecent(), recent);
    }
    menu.items << item(QStringLiteral("closeLibrary"), l.closeLibrary(), {}, open) << separator()
               << item(QStringLiteral("exportPdf"), l.exportAsPdf(), {}, state.pageSelected)
               << item(QStringLiteral("print"), l.print(), QStringLiteral("Ctrl+P"), state.pageSelected);
    return menu;
}

Menu viewMenu(const MenuState& state, const L& l)
{
    const bool open = state.libraryOpen;
    Menu menu{QStringLiteral("menu:view"), l.viewMenu(), {}};
    if (state.quickPanelHotkey)
        menu.items << item(QStringLiteral("quickPanel"), l.quickPanel() + QStringLiteral("  ") + *state.quickPanelHotkey);
    menu.items << item(QStringLiteral("editOrRead"), l.editOrRead(), QStringLiteral("Ctrl+E"), open)
               << item(QStringLiteral("readOnly"), checked(state.locked, l.readOnly()), QStringLiteral("Ctrl+Shift+L"), open);

    QList<MenuItem> themes;
    themes << item(QStringLiteral("theme:system"), checked(state.theme == QLatin1String("system"), l.followSystem()));
    for (const PalettePtr& palette : Palette::all())
        themes << item(QStringLiteral("theme:") + palette->id, checked(state.theme == palette->id, themeName(l, palette->id)));
    menu.items << submenu(QStringLiteral("theme"), l.themeMenu(), themes);

    const auto language = [&](const QString& value, const QString& label) {
        return item(QStringLiteral("language:") + value, checked(state.language == value, label));
    };
    menu.items << submenu(QStringLiteral("language"), l.languageMenu(),
                          {language(QStringLiteral("system"), l.followSystem()),
                           language(QStringLiteral("zh"), l.languageChinese()),
                           language(QStringLiteral("en"), l.languageEnglish())});
    menu.items << separator()
               << item(QStringLiteral("fullScreen"), state.fullScreen ? l.exitFullScreen() : l.enterFullScreen(),
                       QStringLiteral("F11"));
    return menu;
}

} // namespace

QList<Menu> buildMenus(const MenuState& state, const L& l)
{
    return {applicationMenu(state, l),
            fileMenu(state, l),
            viewMenu(state, l),
            Menu{QStringLiteral("menu:window"), l.windowMenu(),
                 {item(QStringLiteral("minimize"), l.minimizeWindow(), QStringLiteral("Ctrl+M")),
                  item(QStringLiteral("zoom"), l.zoomWindow())}},
            Menu{QStringLiteral("menu:help"), l.helpMenu(), {item(QStringLiteral("feedback"), l.feedback())}}};
}

namespace {

std::optional<MenuItem> findIn(const QList<MenuItem>& items, const QString& key)
{
    for (const MenuItem& entry : items) {
        if (entry.key == key)
            return entry;
        if (entry.submenu)
            if (auto found = findIn(entry.items, key))
                return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<MenuItem> findMenuItem(const QList<Menu>& menus, const QString& key)
{
    for (const Menu& menu : menus)
        if (auto found = findIn(menu.items, key))
            return found;
    return std::nullopt;
}

} // namespace velumo
