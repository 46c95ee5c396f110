/*
 * Builds the menus as plain data from a MenuState and a language, with no widgets involved. Each
 * menu is first put together with bare labels; a second pass then gives titles and items their
 * mnemonic letters, menu by menu and submenu by submenu. For Chinese, the English menus are built
 * and marked first, and their letters are carried over by position. This works because both lists
 * come from the same state and so have the same shape.
 */
#include "ui/app/menu_model.h"

#include "l10n/l.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme_name.h"
#include "ui/widgets/mnemonics.h"

#include <QHash>

namespace velumo {

namespace {

const QString kCheck = QStringLiteral("✓ ");

// Puts "menu:" before the name, so item("print", ...) has the key "menu:print"; that full key is
// what wantedLetter and findMenuItem compare.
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

// The check mark is part of the label text, so switching it changes no key and leaves the menu's
// structure alone.
QString checked(bool on, const QString& label)
{
    return on ? kCheck + label : label;
}

Menu fileMenu(const MenuState& state, const L& l)
{
    // Without a library, only the items that need one are disabled; creating, importing, opening
    // and quitting stay available.
    const bool open = state.libraryOpen;
    Menu menu{QStringLiteral("menu:file"), l.fileMenu(), {}};
    menu.items << item(QStringLiteral("newPage"), l.newPageMenu(), QStringLiteral("Ctrl+N"), open)
               << item(QStringLiteral("newFolder"), l.newFolderMenu(), QStringLiteral("Ctrl+Shift+N"), open)
               << separator() << item(QStringLiteral("newLibrary"), l.newLibraryMenu())
               << item(QStringLiteral("import"), l.importFromSnipora())
               << item(QStringLiteral("openLibrary"), l.openLibraryMenu(), QStringLiteral("Ctrl+O"));
    // An empty list leaves the whole submenu out, so the first recent library changes the File
    // menu's structure, not just its labels.
    if (!state.recentLibraries.isEmpty()) {
        QList<MenuItem> recent;
        // The root is part of the key, which tells two libraries of the same name apart and lets
        // the chosen key say which to open. The library already open is listed but disabled.
        for (const auto& [root, name] : state.recentLibraries)
            recent << item(QStringLiteral("recent:") + root, name, {}, state.openRoot != root);
        menu.items << submenu(QStringLiteral("openRecent"), l.openRecent(), recent);
    }
    menu.items << item(QStringLiteral("closeLibrary"), l.closeLibrary(), {}, open) << separator()
               << item(QStringLiteral("exportPdf"), l.exportAsPdf(), {}, state.pageSelected)
               << item(QStringLiteral("print"), l.print(), QStringLiteral("Ctrl+P"), state.pageSelected) << separator()
               << item(QStringLiteral("quit"), l.quitMenu(), QStringLiteral("Ctrl+Q"));
    return menu;
}

Menu viewMenu(const MenuState& state, const L& l)
{
    const bool open = state.libraryOpen;
    Menu menu{QStringLiteral("menu:view"), l.viewMenu(), {}};
    // The condition covers the whole chained statement, separator included. The hotkey is written
    // into the label after two spaces and not passed as a shortcut, so the menu's action does not
    // claim that key itself.
    if (state.quickPanelHotkey)
        menu.items << item(QStringLiteral("quickPanel"), l.quickPanel() + QStringLiteral("  ") + *state.quickPanelHotkey)
                   << item(QStringLiteral("quickPanelShortcut"), l.quickPanelShortcut()) << separator();
    menu.items << item(QStringLiteral("editOrRead"), l.editOrRead(), QStringLiteral("Ctrl+E"), open)
               << item(QStringLiteral("readOnly"), checked(state.locked, l.readOnly()), QStringLiteral("Ctrl+Shift+L"), open);

    QList<MenuItem> themes;
    // "system" is compared separately because it is a setting and not the id of a palette in the
    // list that follows.
    themes << item(QStringLiteral("theme:system"), checked(state.theme == QLatin1String("system"), l.followSystem()));
    for (const PalettePtr& palette : Palette::all())
        themes << item(QStringLiteral("theme:") + palette->id, checked(state.theme == palette->id, themeName(l, palette->id)));
    menu.items << submenu(QStringLiteral("theme"), l.themeMenu(), themes);

    // The key carries the stored value: "zh" gives "menu:language:zh", checked when state.language
    // is exactly "zh".
    const auto language = [&](const QString& value, const QString& label) {
        return item(QStringLiteral("language:") + value, checked(state.language == value, label));
    };
    menu.items << submenu(QStringLiteral("language"), l.languageMenu(),
                          {language(QStringLiteral("system"), l.followSystem()),
                           language(QStringLiteral("zh"), l.languageChinese()),
                           language(QStringLiteral("en"), l.languageEnglish())});
    // Both labels share one key, so entering or leaving full screen only relabels the item.
    menu.items << separator()
               << item(QStringLiteral("fullScreen"), state.fullScreen ? l.exitFullScreen() : l.enterFullScreen(),
                       QStringLiteral("F11"));
    return menu;
}

Menu helpMenu(const L& l)
{
    return Menu{QStringLiteral("menu:help"), l.helpMenu(),
                {item(QStringLiteral("feedback"), l.feedback()), item(QStringLiteral("checkForUpdates"), l.checkForUpdates()),
                 separator(), item(QStringLiteral("about"), l.aboutVelumo())}};
}

// The letter each fixed item and menu title is chosen by; the others take one of their own.
QChar wantedLetter(const QString& key)
{
    // Letters need to differ only among the titles or within one menu: F serves the File title,
    // New Folder, Full Screen and Feedback, which are never chosen from the same list. A fixed
    // item added here needs a letter that is still free in its own menu.
    static const QHash<QString, QChar> letters = {
        {QStringLiteral("menu:file"), QLatin1Char('F')},
        {QStringLiteral("menu:newPage"), QLatin1Char('N')},
        {QStringLiteral("menu:newFolder"), QLatin1Char('F')},
        {QStringLiteral("menu:newLibrary"), QLatin1Char('L')},
        {QStringLiteral("menu:import"), QLatin1Char('I')},
        {QStringLiteral("menu:openLibrary"), QLatin1Char('O')},
        {QStringLiteral("menu:openRecent"), QLatin1Char('R')},
        {QStringLiteral("menu:closeLibrary"), QLatin1Char('C')},
        {QStringLiteral("menu:exportPdf"), QLatin1Char('E')},
        {QStringLiteral("menu:print"), QLatin1Char('P')},
        {QStringLiteral("menu:quit"), QLatin1Char('Q')},
        {QStringLiteral("menu:view"), QLatin1Char('V')},
        {QStringLiteral("menu:quickPanel"), QLatin1Char('Q')},
        {QStringLiteral("menu:quickPanelShortcut"), QLatin1Char('S')},
        {QStringLiteral("menu:editOrRead"), QLatin1Char('E')},
        {QStringLiteral("menu:readOnly"), QLatin1Char('R')},
        {QStringLiteral("menu:theme"), QLatin1Char('T')},
        {QStringLiteral("menu:language"), QLatin1Char('L')},
        {QStringLiteral("menu:fullScreen"), QLatin1Char('F')},
        {QStringLiteral("menu:help"), QLatin1Char('H')},
        {QStringLiteral("menu:feedback"), QLatin1Char('F')},
        {QStringLiteral("menu:checkForUpdates"), QLatin1Char('U')},
        {QStringLiteral("menu:about"), QLatin1Char('A')},
    };
    // A key outside the table, such as a theme, a language or a recent library, gives a null
    // QChar, meaning no wish.
    return letters.value(key);
}

// Gives the items of one menu their mnemonics: the wanted letters, or those the same items took in
// `letters` (the English menu, whose letters a Chinese one takes over, written in the Chinese form).
void markItems(QList<MenuItem>& items, const QList<MenuItem>* letters)
{
    QList<std::pair<QString, QChar>> labels;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].isSeparator())
            continue;
        // Reads the other list at the same index, so both must hold the same items in the same
        // order; a separator in one has to be a separator in the other.
        const QChar wanted = letters ? mnemonicOf(letters->at(i).label) : wantedLetter(items[i].key);
        labels.append({items[i].label, wanted});
    }
    const QList<QString> marked = withMnemonics(labels, letters != nullptr);
    // Separators were left out of labels, so marked needs its own index: with newPage, newFolder,
    // a separator and newLibrary, i runs over 0, 1 and 3 while next runs over 0, 1 and 2.
    int next = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].isSeparator())
            continue;
        items[i].label = marked[next++];
        // A submenu is marked as a group of its own, so its letters may repeat those of the menu
        // around it.
        if (items[i].submenu)
            markItems(items[i].items, letters ? &letters->at(i).items : nullptr);
    }
}

// The titles form one group, chosen from the bar, and each menu's items another. Menus have no
// separators, so here the index fits both lists directly.
void markMenus(QList<Menu>& menus, const QList<Menu>* letters)
{
    QList<std::pair<QString, QChar>> titles;
    for (int i = 0; i < menus.size(); ++i)
        titles.append({menus[i].title, letters ? mnemonicOf(letters->at(i).title) : wantedLetter(menus[i].key)});
    const QList<QString> marked = withMnemonics(titles, letters != nullptr);
    for (int i = 0; i < menus.size(); ++i) {
        menus[i].title = marked[i];
        markItems(menus[i].items, letters ? &letters->at(i).items : nullptr);
    }
}

QList<Menu> plainMenus(const MenuState& state, const L& l)
{
    return {fileMenu(state, l), viewMenu(state, l), helpMenu(l)};
}

} // namespace

QList<Menu> buildMenus(const MenuState& state, const L& l)
{
    // Built whatever the language, since a Chinese menu needs it as the source of its letters.
    QList<Menu> english = plainMenus(state, L::forLanguage(QStringLiteral("en")));
    markMenus(english, nullptr);
    if (!l.isChinese())
        return english;
    // A Chinese menu is chosen by the same letters as the English one.
    QList<Menu> menus = plainMenus(state, l);
    // english has to be marked by now: the letters are read back out of its finished labels.
    markMenus(menus, &english);
    return menus;
}

namespace {

// Searches depth first, testing an entry before the items inside it, and returns a copy that does
// not depend on the list.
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

// Looks at items only, not at the menus themselves: "menu:theme" is found, being a submenu entry
// of View, but "menu:file" gives none.
std::optional<MenuItem> findMenuItem(const QList<Menu>& menus, const QString& key)
{
    for (const Menu& menu : menus)
        if (auto found = findIn(menu.items, key))
            return found;
    return std::nullopt;
}

} // namespace velumo
