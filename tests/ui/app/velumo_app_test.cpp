/*
 * Checks the application widget against a real WorkspaceController, with temporary folders for the
 * application data and the library. A test changes the controller or triggers a menu item, lets
 * the event loop run with turn(), then looks at the page, banner, menus or palette that the widget
 * shows. Where the outcome depends on loading or on noticing a changed file, spinUntil() waits for
 * the condition instead. The two tests about unsaved text make saving impossible on purpose and
 * follow the text to its recovery copy and to the message that names it.
 */
#include "ui/app/velumo_app.h"

#include "kit/async/manual_scheduler.h"
#include "kit/async/wait_for.h"
#include "l10n/l.h"
#include "library/library_store.h"
#include "library/session/library_session.h"
#include "platform/system_color_scheme.h"
#include "support/null_system_trash.h"
#include "support/spin_until.h"
#include "support/test_files.h"
#include "ui/app/app_menus.h"
#include "ui/app/error_banner.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/page_document.h"
#include "ui/editor_pane/editor_pane.h"
#include "ui/theme/palette.h"
#include "ui/widgets/workspace_provider.h"
#include "workspace/workspace_controller.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace velumo;
using velumo::test::spinUntil;
using velumo::test::writeFile;

namespace {

// Lets the widgets catch up with the controller. Several passes give work that is set off during
// one pass a chance to run in the next, but nothing here waits for a particular result.
void turn()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The order of the members matters: they are destroyed in reverse, so the window, and with it the
// app widget it owns, goes before the scheme and the controller the widget was given, and the
// temporary folders go last.
struct AppFixture {
    QTemporaryDir appData;
    QTemporaryDir library;
    WorkspaceController controller{AppEnv{appData.path(), std::make_shared<test::NullSystemTrash>()}};
    SystemColorScheme scheme{false};
    QWidget window;
    VelumoApp* app = nullptr;

    AppFixture()
    {
        controller.setFirstSyncWait(std::chrono::milliseconds(0));
        writeFile(library.filePath(QStringLiteral("note.md")), "# Note\n");
        app = new VelumoApp(controller, &window, &scheme);
        (new QVBoxLayout(&window))->addWidget(app);
        window.resize(900, 600);
    }

    // Blocks until the library is open. Calling it again opens the same folder in a new session.
    bool open() { return kit::waitFor(controller.openLibrary(library.path())); }
    QWidget* card() const { return app->findChild<QWidget*>(QStringLiteral("errorBanner")); }
};

} // namespace

TEST(VelumoApp, HomeIsTheWelcomePageOrAWorkspacePagePerSession)
{
    AppFixture f;
    EXPECT_EQ(f.app->page()->objectName(), QStringLiteral("welcomePage"));
    ASSERT_TRUE(f.open());
    turn();
    // A QPointer turns null when its widget is deleted, which is how the test later tells a
    // replaced page from one that was kept.
    QPointer<QWidget> first = f.app->page();
    EXPECT_EQ(first->objectName(), QStringLiteral("workspacePage"));
    f.controller.selectFolder(QString());
    turn();
    EXPECT_EQ(f.app->page(), first.data()) << "a notification alone keeps the page";

    ASSERT_TRUE(f.open());
    turn();
    EXPECT_TRUE(first.isNull()) << "another session gets a new workspace page";
    EXPECT_EQ(f.app->page()->objectName(), QStringLiteral("workspacePage"));
    kit::waitFor(f.controller.closeLibrary());
    turn();
    EXPECT_EQ(f.app->page()->objectName(), QStringLiteral("welcomePage"));
    EXPECT_EQ(&workspaceProvider(f.app->page()), &f.controller);
}

TEST(VelumoApp, ErrorBannerShowsFailuresOnlyOverTheWorkspaceAndCloses)
{
    AppFixture f;
    // isVisible() is false for any child of a hidden window, so without this the checks for a
    // visible card could not pass.
    f.window.show();
    f.controller.reportFailure(std::make_exception_ptr(LibraryException(Message::verbatim(QStringLiteral("磁盘已满")))));
    turn();
    EXPECT_FALSE(f.card()->isVisible()) << "the welcome page shows failures itself";

    ASSERT_TRUE(f.open());
    f.controller.reportFailure(std::make_exception_ptr(LibraryException(Message::verbatim(QStringLiteral("磁盘已满")))));
    turn();
    ASSERT_TRUE(f.card()->isVisible());
    EXPECT_TRUE(f.app->findChild<QLabel*>(QStringLiteral("errorBanner:text"))->text().contains(QStringLiteral("磁盘已满")));
    const QRect card = f.card()->geometry();
    const QWidget* banner = f.app->banner();
    // QRect::bottom() is one less than the true lower edge, hence the + 1: the card ends 40 pixels
    // above the banner's lower edge, at 560 if the banner is 600 high. The centre may be off by 1
    // because of integer halves.
    EXPECT_EQ(card.bottom() + 1, banner->height() - 40);
    EXPECT_NEAR(card.center().x(), banner->width() / 2, 1);
    EXPECT_LT(card.width(), banner->width() / 2) << "only as wide as its content";

    f.app->findChild<QToolButton*>(QStringLiteral("errorBanner:close"))->click();
    turn();
    // Closing the card has to clear the controller's error too, not merely hide the widget.
    EXPECT_FALSE(f.controller.error());
    EXPECT_FALSE(f.card()->isVisible());
    kit::waitFor(f.controller.closeLibrary(false));
}

// Close Library while the last save fails (here: the page was deleted meanwhile): the editor pane goes with the
// workspace page, and the welcome page shown next says where the unsaved text is.
TEST(VelumoApp, TheWelcomePageSaysWhereTheTextOfAPageThatCouldNotBeSavedWent)
{
    AppFixture f;
    f.window.show();
    ASSERT_TRUE(f.open());
    turn();
    kit::ManualScheduler scheduler; // no autosave: the text is still unsaved when the library closes
    auto* pane = f.app->findChild<EditorPane*>();
    ASSERT_NE(pane, nullptr);
    // Set before a page is selected, so that the manual scheduler is in place by the time there is
    // text to save.
    pane->setScheduler(&scheduler);
    f.controller.setMode(ViewMode::source);
    f.controller.selectPage(f.controller.session()->library().pageByPath(QStringLiteral("note.md"))->id());
    ASSERT_TRUE(spinUntil([&] { return pane->currentDocument() && pane->currentDocument()->loaded(); }));
    auto* document = qobject_cast<PageDocument*>(pane->currentDocument());
    ASSERT_NE(document, nullptr);
    document->controller()->insertText(QStringLiteral("typed "));
    ASSERT_TRUE(QFile::remove(f.library.filePath(QStringLiteral("note.md"))));
    // The library is closed only after the document has noticed that its file is gone; closing
    // earlier would leave it to timing which case is tested.
    ASSERT_TRUE(spinUntil([&] { return document->problem() == DocProblem::missing; }));

    kit::waitFor(f.controller.closeLibrary());
    turn();
    ASSERT_EQ(f.app->page()->objectName(), QStringLiteral("welcomePage"));
    const QFileInfoList copies = QDir(f.appData.path() + QStringLiteral("/recovery")).entryInfoList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(test::readFile(copies.first().filePath()), "typed # Note\n");
    const auto* error = f.app->findChild<QLabel*>(QStringLiteral("welcomeError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    // The expected text is built from the path of the copy actually found, so the message must
    // name that very file.
    EXPECT_EQ(error->text(), L::forLanguage(QStringLiteral("en")).unsavedKeptIn(copies.first().filePath()));
}

// The program ends while the last save of the open page fails (its folder was replaced by a file): the next
// start says where the text is, in the window of the library it opens again, and only once.
TEST(VelumoApp, TheNextStartSaysWhereTheTextThatCouldNotBeSavedAtTheEndWent)
{
    // Outlives the block below, because the message at the next start is compared with this path.
    QString copy;
    AppFixture f;
    {
        writeFile(f.library.filePath(QStringLiteral("sub/page.md")), "# Page\n");
        f.window.show();
        ASSERT_TRUE(f.open());
        turn();
        kit::ManualScheduler scheduler; // no autosave: the text is still unsaved when the program ends
        auto* pane = f.app->findChild<EditorPane*>();
        ASSERT_NE(pane, nullptr);
        pane->setScheduler(&scheduler);
        f.controller.setMode(ViewMode::source);
        f.controller.selectPage(f.controller.session()->library().pageByPath(QStringLiteral("sub/page.md"))->id());
        ASSERT_TRUE(spinUntil([&] { return pane->currentDocument() && pane->currentDocument()->loaded(); }));
        auto* document = qobject_cast<PageDocument*>(pane->currentDocument());
        ASSERT_NE(document, nullptr);
        document->controller()->insertText(QStringLiteral("typed "));
        ASSERT_TRUE(QDir(f.library.filePath(QStringLiteral("sub"))).removeRecursively());
        // With a plain file named `sub` in place of the folder, sub/page.md can be neither written
        // nor created again.
        writeFile(f.library.filePath(QStringLiteral("sub")), "in the way");

        // What the application's quit does, then the end of the session.
        f.controller.endEditing();
        // Looked up before closeLibrary() runs, which shows that endEditing() alone has already
        // written the copy.
        const QFileInfoList copies = QDir(f.appData.path() + QStringLiteral("/recovery")).entryInfoList(QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        copy = copies.first().filePath();
        EXPECT_EQ(test::readFile(copy), "typed # Page\n");
        // Closed with false, the library is still the one that openLast() opens below; the menu's
        // Close Library, by contrast, turns reopening off.
        kit::waitFor(f.controller.closeLibrary(false));
    }

    // Stands for a program start: a new controller on the same application data, which carries the
    // last library and the kept text over. The library is opened before the message is asked for,
    // so that the banner over the workspace can show it.
    const auto start = [&] {
        auto next = std::make_unique<WorkspaceController>(AppEnv{f.appData.path(), std::make_shared<test::NullSystemTrash>()});
        next->setFirstSyncWait(std::chrono::milliseconds(0));
        kit::waitFor(next->openLast());
        next->tellTextKeptAtLastEnd();
        return next;
    };
    QWidget window;
    std::unique_ptr<WorkspaceController> next = start();
    auto* app = new VelumoApp(*next, &window, &f.scheme);
    (new QVBoxLayout(&window))->addWidget(app);
    window.resize(900, 600);
    window.show();
    turn();
    EXPECT_EQ(app->page()->objectName(), QStringLiteral("workspacePage"));
    const auto* text = app->findChild<QLabel*>(QStringLiteral("errorBanner:text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), L::forLanguage(QStringLiteral("en")).unsavedKeptIn(copy));
    // The widget refers to the controller in `next`, which is replaced just below, so it has to go
    // first.
    delete app;
    kit::waitFor(next->closeLibrary(false));

    next = start();
    EXPECT_FALSE(next->error()) << "told once";
    kit::waitFor(next->closeLibrary(false));
}

TEST(VelumoApp, ThemeAndLanguageBelongToTheWindowAlone)
{
    // Taken before either window exists, to be compared once both have their own theme and
    // language.
    const QPalette before = QApplication::palette();
    AppFixture english;
    AppFixture chinese;
    english.controller.setLanguage(QStringLiteral("en"));
    chinese.controller.setLanguage(QStringLiteral("zh"));
    chinese.controller.setTheme(QStringLiteral("moye"));
    turn();
    EXPECT_FALSE(L::of(*english.app->page()).isChinese());
    EXPECT_TRUE(L::of(*chinese.app->page()).isChinese());
    EXPECT_EQ(Palette::of(chinese.app->page())->id, QStringLiteral("moye"));
    EXPECT_NE(Palette::of(english.app->page())->id, QStringLiteral("moye"));
    EXPECT_EQ(chinese.app->menuBar()->menus()[0].title, QStringLiteral("文件(&F)"));
    EXPECT_EQ(english.app->menuBar()->menus()[0].title, QStringLiteral("&File"));
    EXPECT_EQ(QApplication::palette(), before) << "nothing is set application-wide";

    // With the theme `system` the palette follows the colour scheme, so switching the scheme to
    // dark must bring the dark theme named in the settings.
    english.controller.setTheme(QStringLiteral("system"));
    english.scheme.setPrefersDark(true);
    turn();
    EXPECT_EQ(Palette::of(english.app->page())->id, english.controller.settings().darkTheme());
}

TEST(VelumoApp, MenuItemsActOnTheControllerAndFollowItsState)
{
    AppFixture f;
    EXPECT_FALSE(f.app->runMenuItem(QStringLiteral("menu:closeLibrary"))) << "disabled without a library";
    ASSERT_TRUE(f.open());
    turn();
    QAction* lock = f.app->menuBar()->action(QStringLiteral("menu:readOnly"));
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isEnabled());
    lock->trigger();
    turn();
    EXPECT_TRUE(f.controller.locked());
    // The action found earlier is updated in place, and its state shows as a check mark at the
    // front of the text.
    EXPECT_EQ(lock->text(), QStringLiteral("✓ &Read-only"));

    EXPECT_TRUE(f.app->runMenuItem(QStringLiteral("menu:theme:washi")));
    EXPECT_EQ(f.controller.settings().theme(), QStringLiteral("washi"));

    EXPECT_TRUE(f.app->runMenuItem(QStringLiteral("menu:closeLibrary")));
    EXPECT_FALSE(f.controller.settings().reopenLast()) << "the next start shows the welcome page";
    // The session is dropped at once, but closing it ends later; controller operations run one after the
    // other, so a second close returns once the menu's close has ended.
    kit::waitFor(f.controller.closeLibrary());
    turn();
    EXPECT_FALSE(f.controller.session());
    EXPECT_FALSE(f.app->menuBar()->action(QStringLiteral("menu:readOnly"))->isEnabled());
}
