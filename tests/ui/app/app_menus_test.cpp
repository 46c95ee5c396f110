#include "ui/app/app_menus.h"

#include "l10n/l.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

QAction* shownAction(const QMenu* menu, const QString& key)
{
    for (QAction* action : menu->actions())
        if (action->objectName() == key)
            return action;
    return nullptr;
}

} // namespace

// A menu filled again when its items change (the quick panel's items arrive after the start) leaves no
// submenu of the old filling behind: later changes of language and theme reach the submenus it shows.
TEST(AppMenuBar, SubmenusFollowTheStateAfterTheirMenuWasFilledAgain)
{
    AppMenuBar bar;
    MenuState state;
    bar.setMenus(buildMenus(state, L::forLanguage(QStringLiteral("en"))));
    state.quickPanelHotkey = QStringLiteral("Ctrl+Alt+Space");
    bar.setMenus(buildMenus(state, L::forLanguage(QStringLiteral("en"))));
    state.theme = QStringLiteral("moye");
    state.language = QStringLiteral("zh");
    bar.setMenus(buildMenus(state, L::forLanguage(QStringLiteral("zh"))));

    auto* view = bar.findChild<QMenu*>(QStringLiteral("menu:view"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->findChildren<QMenu*>().size(), 2) << "the Theme and Language submenus, once each";
    QAction* theme = shownAction(view, QStringLiteral("menu:theme"));
    ASSERT_TRUE(theme && theme->menu());
    EXPECT_EQ(theme->text(), QStringLiteral("主题(&T)"));
    QAction* moye = shownAction(theme->menu(), QStringLiteral("menu:theme:moye"));
    ASSERT_NE(moye, nullptr);
    EXPECT_TRUE(moye->text().startsWith(QStringLiteral("✓ 墨夜"))) << moye->text().toStdString();
    EXPECT_EQ(bar.action(QStringLiteral("menu:theme:moye")), moye);
    QAction* language = shownAction(view, QStringLiteral("menu:language"));
    ASSERT_TRUE(language && language->menu());
    EXPECT_TRUE(shownAction(language->menu(), QStringLiteral("menu:language:zh"))->text().startsWith(QStringLiteral("✓ ")));
}
