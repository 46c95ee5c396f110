/*
 * Drives the welcome page with clicks and keys against a real controller and answers the questions
 * it asks through the window's dialog service. Tests put their recent libraries into the settings
 * before show() builds the page; after later changes they call sync() so that the page reads the
 * state again. Presence checks, questions and opening a library finish later, so the tests spin
 * the event loop until a condition holds instead of looking at once. The last test leaves the page
 * out and checks FolderPresence with a probe that it can block.
 */
#include "ui/welcome/welcome_page.h"

#include "../widgets/widget_fixture.h"
#include "library/library_store.h"
#include "ui/actions/actions.h"
#include "ui/welcome/folder_presence.h"
#include "ui/widgets/hover_row.h"
#include "workspace/controller_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QSemaphore>
#include <QTest>
#include <QVBoxLayout>

namespace velumo {
namespace {

struct WelcomeFixture : test::ControllerFixture {
    test::ThemedWindow window;
    WelcomePage* page = nullptr;

    void show()
    {
        // The window is the parent and deletes the page, so the fixture keeps a plain pointer.
        page = new WelcomePage(*controller, window.get());
        (new QVBoxLayout(window.get()))->addWidget(page);
        QApplication::processEvents();
    }

    HoverRow* row(const QString& key) const { return page->findChild<HoverRow*>(key); }
    QStringList recentRows() const
    {
        QStringList keys;
        for (HoverRow* row : page->findChildren<HoverRow*>())
            if (row->objectName().startsWith(QLatin1String("recent:")))
                keys.append(row->objectName());
        return keys;
    }
    void sync()
    {
        // Pending events run first, so that the page reads the state they leave behind.
        QApplication::processEvents();
        page->sync();
    }
    // Waits until every recent folder's presence is known.
    void settleChecks()
    {
        EXPECT_TRUE(test::spinUntil([&] {
            // The list can be longer than what the page shows, so only the part with rows is
            // waited for.
            for (const QString& root : controller->settings().recentLibraries().mid(0, WelcomePage::kRecentShown))
                if (!page->presence().known(root))
                    return false;
            return true;
        }));
    }
};

TEST_F(WelcomeFixture, ListsAtMostFiveRecentLibrariesNewestFirstAndMissingOnesToo)
{
    // The last one remembered comes first, so Lib7 leads and Lib2 and Lib1 fall outside the five
    // rows.
    for (int i = 1; i <= 7; ++i)
        controller->settings().rememberLibrary(folder(QStringLiteral("Lib%1").arg(i)));
    // The folder goes before the page is built, yet its row and its buttons must still be there.
    QDir(folder(QStringLiteral("Lib6"))).removeRecursively();
    show();
    EXPECT_EQ(recentRows(), (QStringList{QStringLiteral("recent:Lib7"), QStringLiteral("recent:Lib6"),
                                         QStringLiteral("recent:Lib5"), QStringLiteral("recent:Lib4"),
                                         QStringLiteral("recent:Lib3")}));
    EXPECT_TRUE(row(QStringLiteral("revealRecent:Lib6")));
    EXPECT_EQ(row(QStringLiteral("forgetRecent:Lib6"))->toolTip(), QStringLiteral("Remove from Recent (files are kept)"));
    settleChecks();
    EXPECT_EQ(page->presence().known(folder(QStringLiteral("Lib7"))), true);
}

TEST_F(WelcomeFixture, WithoutRecentLibrariesNoHeadingAndNoRows)
{
    show();
    EXPECT_TRUE(recentRows().isEmpty());
    // The heading's widget exists even without recent libraries and is only hidden, so the check
    // is for visibility, not for absence.
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("welcomeRecent"))->isVisible());
    // The import entry waits for an import dialog.
    EXPECT_FALSE(row(QStringLiteral("importSnipora"))->isEnabled());
    EXPECT_TRUE(row(QStringLiteral("newLibrary"))->isEnabled());
}

TEST_F(WelcomeFixture, AMissingLibraryIsAskedAboutInsteadOfOpened)
{
    const QString gone = folder(QStringLiteral("Gone"));
    controller->settings().rememberLibrary(gone);
    QDir(gone).removeRecursively();
    show();
    settleChecks();

    // Opening and revealing both need the folder, so both lead to the same question. Declining
    // leaves the list and the session as they were, which lets the second round start from the
    // same state.
    for (const QString& key : {QStringLiteral("recent:Gone"), QStringLiteral("revealRecent:Gone")}) {
        QTest::mouseClick(row(key), Qt::LeftButton);
        const QuestionInfo question = test::waitForQuestion(window.dialogs());
        EXPECT_EQ(question.title, QStringLiteral("Library Not Found"));
        EXPECT_TRUE(question.text.contains(gone));
        window.dialogs().answer(std::nullopt);   // declined: nothing changes
        // The answered question has to leave the open list before the next click asks again, or
        // the two could be confused.
        test::spinUntil([&] { return window.dialogs().openQuestions().isEmpty(); });
        EXPECT_EQ(controller->settings().recentLibraries(), QStringList{gone});
        EXPECT_FALSE(controller->session());
    }
    QTest::mouseClick(row(QStringLiteral("recent:Gone")), Qt::LeftButton);
    test::waitForQuestion(window.dialogs());
    window.dialogs().answer(QStringLiteral("remove"));
    EXPECT_TRUE(test::spinUntil([&] { return controller->settings().recentLibraries().isEmpty(); }));
    // The settings have changed by now; the rows are checked only after the page has read them
    // again.
    sync();
    EXPECT_TRUE(recentRows().isEmpty());
}

TEST_F(WelcomeFixture, ForgettingAsksFirstAndKeepsTheFiles)
{
    const QString lib = folder(QStringLiteral("Keep"));
    test::writeFile(QDir(lib).filePath(QStringLiteral("a.md")), "a");
    controller->settings().rememberLibrary(lib);
    show();
    QTest::mouseClick(row(QStringLiteral("forgetRecent:Keep")), Qt::LeftButton);
    EXPECT_EQ(test::waitForQuestion(window.dialogs()).title, QStringLiteral("Remove from Recent?"));
    window.dialogs().answer(std::nullopt);
    test::spinUntil([&] { return window.dialogs().openQuestions().isEmpty(); });
    EXPECT_EQ(controller->settings().recentLibraries().size(), 1);

    QTest::mouseClick(row(QStringLiteral("forgetRecent:Keep")), Qt::LeftButton);
    // The question names the library by its folder name, "Keep", not by its full path.
    EXPECT_TRUE(test::waitForQuestion(window.dialogs()).text.startsWith(QStringLiteral("Remove “Keep” from the Recent list.")));
    window.dialogs().answer(QStringLiteral("remove"));
    EXPECT_TRUE(test::spinUntil([&] { return controller->settings().recentLibraries().isEmpty(); }));
    // Only the entry in the list goes; the file inside the library must survive.
    EXPECT_TRUE(QFileInfo::exists(QDir(lib).filePath(QStringLiteral("a.md"))));
}

TEST_F(WelcomeFixture, ClickingARecentLibraryOpensItWithTheBusyBarMeanwhile)
{
    const QString lib = folder(QStringLiteral("Open"));
    test::writeFile(QDir(lib).filePath(QStringLiteral("a.md")), "a");
    controller->settings().rememberLibrary(lib);
    show();
    settleChecks();
    auto* busy = page->findChild<QProgressBar*>(QStringLiteral("welcomeBusy"));
    EXPECT_FALSE(busy->isVisible());
    // The busy bar is visible only while the library opens, so a look after the session exists
    // would come too late. The flag gathers what was seen at each change and stays true once set.
    bool sawBusy = false;
    // Connected before the click, so that the first change is not missed. With the page as
    // context, the connection ends when the page is deleted.
    QObject::connect(controller.get(), &WorkspaceController::changed, page, [&] {
        page->sync();
        sawBusy = sawBusy || busy->isVisible();
    });
    QTest::mouseClick(row(QStringLiteral("recent:Open")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller->session() != nullptr; }));
    EXPECT_EQ(root(), lib);
    EXPECT_TRUE(sawBusy);
}

TEST_F(WelcomeFixture, TheLastFailureShowsInTheUsersWords)
{
    show();
    auto* error = page->findChild<QLabel*>(QStringLiteral("welcomeError"));
    EXPECT_FALSE(error->isVisible());
    // The path holds markup on purpose: a folder name may contain such characters, and the label
    // has to show them literally.
    controller->reportFailure(std::make_exception_ptr(FolderExistsException(QStringLiteral("/home/u/<b>Notes</b>"))));
    sync();
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("A folder with this name already exists: /home/u/<b>Notes</b>"));
    // With QLabel's default automatic format, the tags could be taken as rich text and vanish from
    // the path.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
}

// The library that was open went away: the page names it and asks once, as for a recent library that has
// gone, whether to remove it from the list.
TEST_F(WelcomeFixture, ALibraryThatWentAwayIsNamedAndAskedAboutOnce)
{
    openWith(QStringLiteral("Notes"), {{QStringLiteral("a.md"), "a"}});
    // Kept while the library is open, since the path is needed after the session has gone.
    const QString was = root();
    show();
    ASSERT_TRUE(QDir(was).removeRecursively());
    // Nothing closes the library by hand: the controller has to notice the missing folder itself.
    // The rest makes no sense with a session still open, hence the assertion.
    ASSERT_TRUE(waitUntil([&] { return !controller->session(); }));
    sync();
    const QuestionInfo question = test::waitForQuestion(window.dialogs());
    EXPECT_EQ(question.title, QStringLiteral("Library Not Found"));
    EXPECT_TRUE(question.text.contains(was));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("welcomeError"))->text(),
              QStringLiteral("The library “Notes” is no longer at %1: its folder was moved, renamed or deleted.").arg(was));
    window.dialogs().answer(QStringLiteral("remove"));
    EXPECT_TRUE(test::spinUntil([&] { return controller->settings().recentLibraries().isEmpty(); }));
    sync();
    // The sync just before gives the page a second chance to ask about the same loss, and it must
    // not take it.
    EXPECT_TRUE(window.dialogs().openQuestions().isEmpty()) << "asked once";
}

TEST_F(WelcomeFixture, KeysAndEntriesStartTheLibraryDialogs)
{
    bool imported = false;
    // Set before show(), because the import entry is enabled only when there is a dialog to start.
    screenSlots().showImportDialog = [&](QWidget*, WorkspaceController&) -> QCoro::Task<> {
        imported = true;
        co_return;
    };
    show();
    ASSERT_TRUE(row(QStringLiteral("importSnipora"))->isEnabled());
    QTest::mouseClick(row(QStringLiteral("importSnipora")), Qt::LeftButton);
    EXPECT_TRUE(test::spinUntil([&] { return imported; }));
    // The slot does not belong to the fixture and its lambda refers to a local variable, so it
    // must not outlive this test. Another test also expects the entry to be disabled while the
    // slot is empty.
    screenSlots().showImportDialog = nullptr;

    page->setFocus();
    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(test::waitForQuestion(window.dialogs()).title, QStringLiteral("New Library"));
    window.dialogs().answer(std::nullopt);
    test::spinUntil([&] { return window.dialogs().openQuestions().isEmpty(); });

    QTest::mouseClick(row(QStringLiteral("openLibrary")), Qt::LeftButton);
    EXPECT_EQ(test::waitForQuestion(window.dialogs()).kind, QuestionKind::openFolder);
    // A folder question takes its answer from pick(), a name prompt from answer(); none means
    // cancelled in both.
    window.dialogs().pick(std::nullopt);
    // The dialogs go once the tasks that asked have taken their answers.
    EXPECT_TRUE(test::spinUntil([&] { return !window.get()->findChild<QDialog*>(); }));
}

// The entries are reached with Tab, show where the focus is, and Return taps the focused one.
TEST_F(WelcomeFixture, TabReachesTheEntriesAndReturnTapsThem)
{
    show();
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Tab);
    HoverRow* newLibrary = row(QStringLiteral("newLibrary"));
    ASSERT_TRUE(test::spinUntil([&] { return newLibrary->hasFocus(); }));
    // Sent to the widget that has the focus, not to the page, so that Tab moves on from the first
    // entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    HoverRow* openLibrary = row(QStringLiteral("openLibrary"));
    ASSERT_TRUE(test::spinUntil([&] { return openLibrary->hasFocus(); }));

    // The ring: the accent around the row, which the same row without the focus does not show.
    const QImage focused = openLibrary->grab().toImage();
    const QColor accent = Palette::of(openLibrary)->accent;
    // The middle of the top edge lies on the ring and away from the corners.
    EXPECT_EQ(focused.pixelColor(openLibrary->width() / 2, 0), accent);
    newLibrary->setFocus();
    EXPECT_NE(openLibrary->grab().toImage().pixelColor(openLibrary->width() / 2, 0), accent);

    openLibrary->setFocus();
    QTest::keyClick(openLibrary, Qt::Key_Return);
    EXPECT_EQ(test::waitForQuestion(window.dialogs()).kind, QuestionKind::openFolder);
    window.dialogs().pick(std::nullopt);
    EXPECT_TRUE(test::spinUntil([&] { return !window.get()->findChild<QDialog*>(); }));
}

TEST(FolderPresence, AHangingCheckNeverBlocksAndAnswersNoneAfterTheWait)
{
    // Starts with no permits, so the probe for /dead/mount blocks in acquire() until the test
    // releases one.
    QSemaphore release;
    FolderPresence presence(nullptr, [&release](const QString& path) {
        if (path == QLatin1String("/dead/mount"))
            release.acquire();
        return path != QLatin1String("/gone");
    });
    // If the probe ran on the calling thread, the test would hang here.
    presence.check({QStringLiteral("/dead/mount"), QStringLiteral("/gone")});
    // None means not known yet, which differs from false, known to be missing.
    EXPECT_EQ(presence.known(QStringLiteral("/dead/mount")), std::nullopt);
    // /gone was handed over after the blocked path and still gets its answer, so one hanging
    // folder does not hold up the others.
    test::Started<std::optional<bool>> gone(presence.ask(QStringLiteral("/gone"), std::chrono::milliseconds(5000)));
    EXPECT_EQ(gone.wait(), false);
    // The probe is still blocked when the 50 ms run out, so the answer is none rather than a
    // guess.
    test::Started<std::optional<bool>> dead(presence.ask(QStringLiteral("/dead/mount"), std::chrono::milliseconds(50)));
    EXPECT_EQ(dead.wait(), std::nullopt);
    // The check goes on after the wait has ended: once released, its late result is still stored
    // and known() turns to true.
    release.release();
    EXPECT_TRUE(test::spinUntil([&] { return presence.known(QStringLiteral("/dead/mount")) == true; }));
}

} // namespace
} // namespace velumo
