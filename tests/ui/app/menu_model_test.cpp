#include "ui/app/menu_model.h"

#include "l10n/l.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

const L& en()
{
    return L::forLanguage(QStringLiteral("en"));
}

MenuItem itemOf(const QList<Menu>& menus, const QString& key)
{
    const auto found = findMenuItem(menus, key);
    EXPECT_TRUE(found) << key.toStdString();
    return found.value_or(MenuItem());
}

QStringList labels(const QList<MenuItem>& items)
{
    QStringList result;
    for (const MenuItem& item : items)
        result << (item.isSeparator() ? QStringLiteral("—") : item.label);
    return result;
}

} // namespace

TEST(MenuModel, EnabledItemsFollowTheLibraryAndThePage)
{
    struct Case {
        const char* name;
        bool libraryOpen;
        bool pageSelected;
        QStringList enabled;
        QStringList disabled;
    };
    const QStringList always = {QStringLiteral("menu:newLibrary"), QStringLiteral("menu:import"), QStringLiteral("menu:openLibrary"),
                                QStringLiteral("menu:about"), QStringLiteral("menu:quit"), QStringLiteral("menu:feedback")};
    const QStringList library = {QStringLiteral("menu:newPage"), QStringLiteral("menu:newFolder"), QStringLiteral("menu:closeLibrary"),
                                 QStringLiteral("menu:editOrRead"), QStringLiteral("menu:readOnly")};
    const QStringList page = {QStringLiteral("menu:exportPdf"), QStringLiteral("menu:print")};
    const Case cases[] = {
        {"no library", false, false, always, library + page},
        {"library, no page", true, false, always + library, page},
        {"library and page", true, true, always + library + page, {}},
    };
    for (const Case& c : cases) {
        MenuState state;
        state.libraryOpen = c.libraryOpen;
        state.pageSelected = c.pageSelected;
        const QList<Menu> menus = buildMenus(state, en());
        for (const QString& key : c.enabled)
            EXPECT_TRUE(itemOf(menus, key).enabled) << c.name << ": " << key.toStdString();
        for (const QString& key : c.disabled)
            EXPECT_FALSE(itemOf(menus, key).enabled) << c.name << ": " << key.toStdString();
    }
}

TEST(MenuModel, MenusGroupsAndShortcuts)
{
    MenuState state;
    state.libraryOpen = true;
    const QList<Menu> menus = buildMenus(state, en());
    QStringList titles;
    for (const Menu& menu : menus)
        titles << menu.title;
    EXPECT_EQ(titles, (QStringList{"Velumo", "File", "View", "Window", "Help"}));
    EXPECT_EQ(labels(menus[0].items), (QStringList{"About Velumo", "Check for Updates…", "—", "Hide Velumo", "—", "Quit Velumo"}));
    EXPECT_EQ(labels(menus[1].items), (QStringList{"New Page…", "New Folder…", "—", "New Library…", "Import from Snipora…",
                                                  "Open Library…", "Close Library", "—", "Export as PDF…", "Print…"}));
    EXPECT_EQ(labels(menus[3].items), (QStringList{"Minimize", "Zoom"}));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:newFolder")).shortcut, QStringLiteral("Ctrl+Shift+N"));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:readOnly")).shortcut, QStringLiteral("Ctrl+Shift+L"));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:print")).shortcut, QStringLiteral("Ctrl+P"));
    EXPECT_TRUE(itemOf(menus, QStringLiteral("menu:exportPdf")).shortcut.isEmpty());

    const QList<Menu> chinese = buildMenus(state, L::forLanguage(QStringLiteral("zh")));
    EXPECT_EQ(chinese[1].title, QStringLiteral("文件"));
    EXPECT_EQ(itemOf(chinese, QStringLiteral("menu:newPage")).label, QStringLiteral("新建页…"));
}

TEST(MenuModel, RecentLibrariesAreListedWithTheOpenOneDisabledAndAbsentWhenNone)
{
    MenuState state;
    EXPECT_FALSE(findMenuItem(buildMenus(state, en()), QStringLiteral("menu:openRecent")));
    state.recentLibraries = {{QStringLiteral("/a"), QStringLiteral("Alpha")}, {QStringLiteral("/b"), QStringLiteral("Beta")}};
    state.openRoot = QStringLiteral("/b");
    const MenuItem recent = itemOf(buildMenus(state, en()), QStringLiteral("menu:openRecent"));
    ASSERT_TRUE(recent.submenu);
    EXPECT_EQ(labels(recent.items), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(recent.items[0].enabled);
    EXPECT_FALSE(recent.items[1].enabled);
    EXPECT_EQ(recent.items[0].key, QStringLiteral("menu:recent:/a"));
}

TEST(MenuModel, CheckMarksOnThemeLanguageAndLock)
{
    MenuState state;
    state.theme = QStringLiteral("system");
    state.language = QStringLiteral("zh");
    state.locked = true;
    QList<Menu> menus = buildMenus(state, en());
    const MenuItem themes = itemOf(menus, QStringLiteral("menu:theme"));
    ASSERT_EQ(themes.items.size(), 27);
    EXPECT_EQ(themes.items[0].label, QStringLiteral("✓ System"));
    EXPECT_EQ(themes.items[1].label, QStringLiteral("Rice Paper"));
    EXPECT_EQ(themes.items[26].key, QStringLiteral("menu:theme:paper3d-dark"));
    EXPECT_EQ(labels(itemOf(menus, QStringLiteral("menu:language")).items), (QStringList{"System", "✓ 简体中文", "English"}));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:readOnly")).label, QStringLiteral("✓ Read-only"));

    state.theme = QStringLiteral("moye");
    state.locked = false;
    menus = buildMenus(state, en());
    int checked = 0;
    for (const MenuItem& item : itemOf(menus, QStringLiteral("menu:theme")).items)
        checked += item.label.startsWith(QStringLiteral("✓ ")) ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:theme:moye")).label, QStringLiteral("✓ Ink Night"));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:readOnly")).label, QStringLiteral("Read-only"));
}

TEST(MenuModel, QuickPanelItemsOnlyWhileItsServiceRuns)
{
    MenuState state;
    QList<Menu> menus = buildMenus(state, en());
    EXPECT_FALSE(findMenuItem(menus, QStringLiteral("menu:quickPanel")));
    EXPECT_FALSE(findMenuItem(menus, QStringLiteral("menu:quickPanelShortcut")));
    state.quickPanelHotkey = QStringLiteral("Ctrl+Alt+Space");
    menus = buildMenus(state, en());
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:quickPanel")).label, QStringLiteral("Quick Panel  Ctrl+Alt+Space"));
    EXPECT_EQ(labels(menus[0].items), (QStringList{"About Velumo", "Check for Updates…", "—", "Quick Panel Shortcut…", "—",
                                                  "Hide Velumo", "—", "Quit Velumo"}));
}

TEST(MenuModel, FullScreenItemNamesWhatItDoes)
{
    MenuState state;
    EXPECT_EQ(itemOf(buildMenus(state, en()), QStringLiteral("menu:fullScreen")).label, QStringLiteral("Enter Full Screen"));
    state.fullScreen = true;
    EXPECT_EQ(itemOf(buildMenus(state, en()), QStringLiteral("menu:fullScreen")).label, QStringLiteral("Exit Full Screen"));
}
