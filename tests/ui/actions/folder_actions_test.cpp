/*
 * Runs the folder menu from opening to its effect on disk or in the controller. The fixture opens
 * a small library and swaps the file manager's reveal for a recorder. Most tests go through
 * choose(), which plays one whole menu with scripted answers; those that inspect the popup or the
 * folder picker start folderMenu themselves, look while it waits, and finish it afterwards.
 */
#include "ui/actions/actions.h"

#include "actions_fixture.h"
#include "platform/platform_services.h"
#include "ui/widgets/engine_services.h"

#include <QTest>

namespace velumo {
namespace {

using test::readFile;
using test::writeFile;

struct FolderMenuFixture : test::ActionsFixture {
    QStringList revealed;

    FolderMenuFixture()
    {
        // The reveal hook is replaced before the services are attached to the window, so choosing
        // "reveal" records a path here instead of opening a file manager.
        auto* services = new PlatformServices(nullptr);
        services->fileManager().reveal = [this](const QString& path) { revealed.append(path); };
        attachPlatform(window.get(), services);
        openWith(QStringLiteral("Lib"), {{QStringLiteral("work/a.md"), "a"}, {QStringLiteral("work/sub/b.md"), "b"},
                                         {QStringLiteral("other/c.md"), "c"}, {QStringLiteral("index.md"), "See [[b]]"}});
    }

    // Opens the folder's menu and answers it with `value`; answers the menu's description.
    QuestionInfo choose(const QString& folder, const DialogAnswer& value, const QList<DialogAnswer>& thenAnswers = {})
    {
        // The action stays suspended at each question, so the menu is answered first, then the
        // follow-up questions in order. finish() comes last because an unanswered question would
        // keep the action from ending.
        auto action = folderMenu(page, *controller, folder, page->mapToGlobal(QPoint(10, 10)));
        const QuestionInfo menu = reply(value);
        for (const DialogAnswer& answer : thenAnswers)
            reply(answer);
        finish(std::move(action));
        return menu;
    }
};

TEST_F(FolderMenuFixture, TheRootOffersOnlyNewPageNewFolderAndReveal)
{
    const QuestionInfo menu = choose(QString(), QStringLiteral("reveal"));
    EXPECT_EQ(menu.choices, (QStringList{QStringLiteral("page"), QStringLiteral("folder"), QStringLiteral("reveal")}));
    EXPECT_EQ(revealed, QStringList{root()});

    // `revealed` still holds the root from the first menu, so the last entry is compared.
    choose(QStringLiteral("work/sub"), QStringLiteral("reveal"));
    EXPECT_EQ(revealed.last(), file(QStringLiteral("work/sub")));
}

TEST_F(FolderMenuFixture, TheColourRowSetsAndClearsTheColour)
{
    // The answer is "color:" followed by the colour's name: "color:green" stores "green" for
    // "work". The bare "color:" is the choice that clears it.
    const QuestionInfo menu = choose(QStringLiteral("work"), QStringLiteral("color:green"));
    EXPECT_TRUE(menu.choices.contains(QStringLiteral("color:")));
    EXPECT_EQ(controller->folderColors().value(QStringLiteral("work")), QStringLiteral("green"));

    // The current colour's swatch is the selected one; clicking "No color" clears it.
    auto action = folderMenu(page, *controller, QStringLiteral("work"), page->mapToGlobal(QPoint(10, 10)));
    // The popup can be looked up only once the question is open. A real mouse click then follows
    // the path from swatch to answer, which dialogs().answer() would bypass.
    test::waitForQuestion(dialogs());
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->findChild<QWidget*>(QStringLiteral("folderColor:green"))->property("selected").toBool());
    EXPECT_FALSE(popup->findChild<QWidget*>(QStringLiteral("folderColor:red"))->property("selected").toBool());
    QWidget* none = popup->findChild<QWidget*>(QStringLiteral("folderColor:"));
    EXPECT_EQ(none->toolTip(), QStringLiteral("No color"));
    QTest::mouseClick(none, Qt::LeftButton);
    finish(std::move(action));
    // Clearing removes the folder's entry instead of keeping one with an empty colour.
    EXPECT_FALSE(controller->folderColors().contains(QStringLiteral("work")));

    // A folder that was never given a colour shows the "No color" swatch as the selected one.
    auto plain = folderMenu(page, *controller, QStringLiteral("other"), page->mapToGlobal(QPoint(10, 10)));
    test::waitForQuestion(dialogs());
    EXPECT_TRUE(QApplication::activePopupWidget()->findChild<QWidget*>(QStringLiteral("folderColor:"))->property("selected").toBool());
    dialogs().answer(std::nullopt);
    finish(std::move(plain));
}

TEST_F(FolderMenuFixture, NewPageFromAFolderMenuGoesIntoThatFolder)
{
    // Another folder is selected first, so a page that lands in work/sub shows that the menu's
    // folder wins over the selection.
    controller->selectFolder(QStringLiteral("other"));
    choose(QStringLiteral("work/sub"), QStringLiteral("page"), {QStringLiteral("Fresh")});
    EXPECT_TRUE(exists(QStringLiteral("work/sub/Fresh.md")));
    choose(QStringLiteral("work"), QStringLiteral("folder"), {QStringLiteral("Inner")});
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("work/Inner"))).isDir());
}

TEST_F(FolderMenuFixture, RenameMoveAndDeleteAFolder)
{
    choose(QStringLiteral("work/sub"), QStringLiteral("rename"), {QStringLiteral("b-side")});
    EXPECT_TRUE(exists(QStringLiteral("work/b-side/b.md")));

    // The folder and everything below it cannot be the target.
    auto move = folderMenu(page, *controller, QStringLiteral("work"), page->mapToGlobal(QPoint(10, 10)));
    reply(QStringLiteral("move"));
    const QuestionInfo picker = test::waitForQuestion(dialogs());
    // Of the root, other, work and work/sub, the last two drop out, which leaves the root (the
    // empty path) and "other".
    EXPECT_EQ(picker.choices, (QStringList{QString(), QStringLiteral("other")}));
    dialogs().pick(QStringLiteral("other"));
    finish(std::move(move));
    // The folder keeps its own name under the target: work moved into other becomes other/work.
    EXPECT_TRUE(exists(QStringLiteral("other/work/a.md")));

    // The menu is opened on the path the folder has after the move, yet the question names only
    // its last part, "work".
    auto remove = folderMenu(page, *controller, QStringLiteral("other/work"), page->mapToGlobal(QPoint(10, 10)));
    reply(QStringLiteral("delete"));
    EXPECT_EQ(reply(QStringLiteral("yes")).text,
              QStringLiteral("“work” and everything in it will be moved to the Trash, where you can put it back."));
    finish(std::move(remove));
    EXPECT_FALSE(exists(QStringLiteral("other/work")));
    EXPECT_TRUE(exists(QStringLiteral("other/c.md")));
}

} // namespace
} // namespace velumo
