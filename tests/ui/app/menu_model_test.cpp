/*
 * Checks the menus that buildMenus derives from a MenuState and a language: which items exist,
 * which are enabled, and how their labels, mnemonics, check marks and shortcuts read. The tests
 * fill in a state, build the menus and look items up by key, so no window is needed. A changed
 * state shows in menus built afterwards, so a test that alters its state builds them again.
 */
#include "ui/app/menu_model.h"

#include "l10n/l.h"
#include "ui/widgets/mnemonics.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

const L& en()
{
    return L::forLanguage(QStringLiteral("en"));
}

// A key that is not found fails the test without ending it: the caller goes on with a default
// item, so one missing key can bring further failures after the first. That first message names
// the key.
MenuItem itemOf(const QList<Menu>& menus, const QString& key)
{
    const auto found = findMenuItem(menus, key);
    EXPECT_TRUE(found) << key.toStdString();
    return found.value_or(MenuItem());
}

const L& zh()
{
    return L::forLanguage(QStringLiteral("zh"));
}

// The labels as they read, without their mnemonics.
QStringList labels(const QList<MenuItem>& items)
{
    // A separator becomes a dash, so positions in this list count separators while those from
    // marked() do not: "Export as PDF…" is at 9 in the File menu here, but at 7 there.
    QStringList result;
    for (const MenuItem& item : items)
        result << (item.isSeparator() ? QStringLiteral("—") : withoutMnemonic(item.label));
    return result;
}

// The labels with their ampersands left in and the separators dropped, for checks on which letter
// an item takes.
QStringList marked(const QList<MenuItem>& items)
{
    QStringList result;
    for (const MenuItem& item : items)
        if (!item.isSeparator())
            result << item.label;
    return result;
}

// Every title and every item of every menu and submenu has a mnemonic; within one menu they differ as long as
// there are letters to go round.
void expectMnemonics(const QList<MenuItem>& items, const QString& where)
{
    // The letters taken so far in this one menu. The recursion starts a fresh list for each
    // submenu, so a submenu may reuse its parent's letters.
    QList<QChar> letters;
    for (const MenuItem& item : items) {
        if (item.isSeparator())
            continue;
        const QChar letter = mnemonicOf(item.label);
        EXPECT_FALSE(letter.isNull()) << where.toStdString() << ": " << item.label.toStdString();
        // The size counts separators too. Beyond 26 items repeats are let through, as in the theme
        // menu with its 27, but each item there must still have a letter.
        if (items.size() <= 26) {
            EXPECT_FALSE(letters.contains(letter)) << where.toStdString() << ": " << item.label.toStdString();
        }
        letters << letter;
        if (item.submenu)
            expectMnemonics(item.items, item.label);
    }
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
    // The three groups build on one another: these items need nothing open, the next ones a
    // library, the last ones a selected page as well. Each case below splits the same 13 keys
    // between enabled and disabled.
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
        // A disabled item must still be present, since itemOf fails the test for a key it cannot
        // find.
        for (const QString& key : c.disabled)
            EXPECT_FALSE(itemOf(menus, key).enabled) << c.name << ": " << key.toStdString();
    }
}

TEST(MenuModel, MenusInTheLinuxFormWithMnemonicsInBothLanguages)
{
    MenuState state;
    state.libraryOpen = true;
    // The hotkey and the recent library are set because the quick panel items and "Open Recent"
    // are left out without them.
    state.quickPanelHotkey = QStringLiteral("Ctrl+Alt+Space");
    state.recentLibraries = {{QStringLiteral("/a"), QStringLiteral("Alpha")}};
    const QList<Menu> menus = buildMenus(state, en());
    QStringList titles;
    for (const Menu& menu : menus)
        titles << menu.title;
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Help"}));
    EXPECT_EQ(marked(menus[0].items), (QStringList{"&New Page…", "New &Folder…", "New &Library…", "&Import from Snipora…",
                                                  "&Open Library…", "Open &Recent", "&Close Library", "&Export as PDF…",
                                                  "&Print…", "&Quit"}));
    EXPECT_EQ(labels(menus[0].items).mid(9), (QStringList{"Export as PDF…", "Print…", "—", "Quit"}));
    EXPECT_EQ(marked(menus[1].items).mid(0, 4), (QStringList{"&Quick Panel  Ctrl+Alt+Space", "Quick Panel &Shortcut…",
                                                             "&Edit / Read", "&Read-only"}));
    EXPECT_EQ(labels(menus[2].items), (QStringList{"Feedback…", "Check for Updates…", "—", "About Velumo"}));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:quit")).shortcut, QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:newFolder")).shortcut, QStringLiteral("Ctrl+Shift+N"));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:readOnly")).shortcut, QStringLiteral("Ctrl+Shift+L"));
    EXPECT_EQ(itemOf(menus, QStringLiteral("menu:print")).shortcut, QStringLiteral("Ctrl+P"));
    EXPECT_TRUE(itemOf(menus, QStringLiteral("menu:exportPdf")).shortcut.isEmpty());
    EXPECT_FALSE(findMenuItem(menus, QStringLiteral("menu:hide"))) << "nothing could show a hidden window again";

    // Chinese takes the same letters after its texts.
    const QList<Menu> chinese = buildMenus(state, zh());
    titles.clear();
    for (const Menu& menu : chinese)
        titles << menu.title;
    EXPECT_EQ(titles, (QStringList{"文件(&F)", "查看(&V)", "帮助(&H)"}));
    EXPECT_EQ(itemOf(chinese, QStringLiteral("menu:newPage")).label, QStringLiteral("新建页(&N)…"));
    EXPECT_EQ(itemOf(chinese, QStringLiteral("menu:import")).label, QStringLiteral("从 Snipora 导入(&I)…"));
    EXPECT_EQ(itemOf(chinese, QStringLiteral("menu:quit")).label, QStringLiteral("退出(&Q)"));
    EXPECT_EQ(itemOf(chinese, QStringLiteral("menu:quickPanel")).label, QStringLiteral("快速面板(&Q)  Ctrl+Alt+Space"));
    // The last four characters are the mnemonic in its Chinese form, such as "(&N)". The expected
    // letter is read from the English label, so the check holds whichever letter the theme is
    // given.
    EXPECT_EQ(itemOf(chinese, QStringLiteral("menu:theme:moye")).label.right(4),
              QString(QStringLiteral("(&") + mnemonicOf(itemOf(menus, QStringLiteral("menu:theme:moye")).label) + QStringLiteral(")")));

    // Each menu is wrapped as an item with a submenu, so that the titles are checked against one
    // another like items and the recursion then goes down into every menu.
    for (const QList<Menu>* language : {&menus, &chinese}) {
        QList<MenuItem> asItems;
        for (const Menu& menu : *language)
            asItems << MenuItem{menu.key, menu.title, {}, true, true, menu.items};
        expectMnemonics(asItems, QStringLiteral("menu bar"));
    }
}

TEST(MenuModel, AnAmpersandInALibraryNameShowsAsItIs)
{
    MenuState state;
    state.recentLibraries = {{QStringLiteral("/rd"), QStringLiteral("R&D Notes")}, {QStringLiteral("/b"), QStringLiteral("研发 & 笔记")}};
    for (const L* l : {&en(), &zh()}) {
        const MenuItem recent = itemOf(buildMenus(state, *l), QStringLiteral("menu:openRecent"));
        EXPECT_EQ(labels(recent.items), (QStringList{"R&D Notes", "研发 & 笔记"}));
        // A doubled ampersand shows as one, while a single one marks the letter after it: in
        // "&R&&D Notes" R is the mnemonic and the name still reads "R&D Notes". The second name
        // has no Latin letter to mark, so it gets "(&A)" at its end in both languages.
        EXPECT_EQ(recent.items[0].label, l->isChinese() ? QStringLiteral("R&&D Notes(&R)") : QStringLiteral("&R&&D Notes"));
        EXPECT_EQ(recent.items[1].label, QStringLiteral("研发 && 笔记(&A)"));
    }
}

TEST(MenuModel, RecentLibrariesAreListedWithTheOpenOneDisabledAndAbsentWhenNone)
{
    MenuState state;
    EXPECT_FALSE(findMenuItem(buildMenus(state, en()), QStringLiteral("menu:openRecent")));
    state.recentLibraries = {{QStringLiteral("/a"), QStringLiteral("Alpha")}, {QStringLiteral("/b"), QStringLiteral("Beta")}};
    // The open library is recognised by its path, here that of Beta, and its entry is disabled
    // rather than left out.
    state.openRoot = QStringLiteral("/b");
    const MenuItem recent = itemOf(buildMenus(state, en()), QStringLiteral("menu:openRecent"));
    ASSERT_TRUE(recent.submenu);
    EXPECT_EQ(labels(recent.items), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(recent.items[0].enabled);
    EXPECT_FALSE(recent.items[1].enabled);
    // The key holds the library's path, not its name, so two libraries of the same name keep
    // different keys.
    EXPECT_EQ(recent.items[0].key, QStringLiteral("menu:recent:/a"));
}

TEST(MenuModel, CheckMarksOnThemeLanguageAndLock)
{
    MenuState state;
    state.theme = QStringLiteral("system");
    // The mark follows the language in the state, the texts follow the one passed to buildMenus:
    // with "zh" here and en() below, the menus are English and 简体中文 is marked.
    state.language = QStringLiteral("zh");
    state.locked = true;
    QList<Menu> menus = buildMenus(state, en());
    const MenuItem themes = itemOf(menus, QStringLiteral("menu:theme"));
    // Ends the test on a wrong count, before items[26] could read past the end of the list. A
    // theme added to the menu changes this number.
    ASSERT_EQ(themes.items.size(), 27);
    EXPECT_EQ(withoutMnemonic(themes.items[0].label), QStringLiteral("✓ System"));
    EXPECT_EQ(withoutMnemonic(themes.items[1].label), QStringLiteral("Rice Paper"));
    EXPECT_EQ(themes.items[26].key, QStringLiteral("menu:theme:paper3d-dark"));
    EXPECT_EQ(labels(itemOf(menus, QStringLiteral("menu:language")).items), (QStringList{"System", "✓ 简体中文", "English"}));
    EXPECT_EQ(withoutMnemonic(itemOf(menus, QStringLiteral("menu:readOnly")).label), QStringLiteral("✓ Read-only"));

    state.theme = QStringLiteral("moye");
    state.locked = false;
    menus = buildMenus(state, en());
    // Counting the marks over the whole menu shows that the mark has moved from "System" to the
    // chosen theme, not just been added there.
    int checked = 0;
    for (const MenuItem& item : itemOf(menus, QStringLiteral("menu:theme")).items)
        checked += item.label.startsWith(QStringLiteral("✓ ")) ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(withoutMnemonic(itemOf(menus, QStringLiteral("menu:theme:moye")).label), QStringLiteral("✓ Ink Night"));
    EXPECT_EQ(withoutMnemonic(itemOf(menus, QStringLiteral("menu:readOnly")).label), QStringLiteral("Read-only"));
}

TEST(MenuModel, QuickPanelItemsOnlyWhileItsServiceRuns)
{
    MenuState state;
    QList<Menu> menus = buildMenus(state, en());
    EXPECT_FALSE(findMenuItem(menus, QStringLiteral("menu:quickPanel")));
    EXPECT_FALSE(findMenuItem(menus, QStringLiteral("menu:quickPanelShortcut")));
    // The hotkey is the one thing that differs between the two builds, so setting it is what
    // brings in both items. Its text also becomes part of the first item's label, after two
    // spaces.
    state.quickPanelHotkey = QStringLiteral("Ctrl+Alt+Space");
    menus = buildMenus(state, en());
    EXPECT_EQ(withoutMnemonic(itemOf(menus, QStringLiteral("menu:quickPanel")).label), QStringLiteral("Quick Panel  Ctrl+Alt+Space"));
    EXPECT_EQ(labels(menus[1].items).mid(0, 3), (QStringList{"Quick Panel  Ctrl+Alt+Space", "Quick Panel Shortcut…", "—"}));
}

// The label names the action that a click would start, so it changes with the state instead of
// taking a check mark. The mnemonic stays F in both states.
TEST(MenuModel, FullScreenItemNamesWhatItDoes)
{
    MenuState state;
    EXPECT_EQ(itemOf(buildMenus(state, en()), QStringLiteral("menu:fullScreen")).label, QStringLiteral("Enter &Full Screen"));
    state.fullScreen = true;
    EXPECT_EQ(itemOf(buildMenus(state, en()), QStringLiteral("menu:fullScreen")).label, QStringLiteral("Exit &Full Screen"));
}
