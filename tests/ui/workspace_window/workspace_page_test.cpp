/*
 * Opens a small library in a workspace window and checks which panes show, where they stand and
 * what the keys do. A shared fixture supplies the page, the controller and the window; the helpers
 * here look panes up by object name and drag splitters with mouse events. A test acts through the
 * controller, the keyboard or the pointer, lets the window catch up with refresh(), settle() or
 * the event loop, and then compares the widgets with the controller's state. openLibrary() has to
 * run before a pane is looked up, because it brings the window up.
 */
#include "ui/workspace_window/workspace_page.h"

#include "kit/async/wait_for.h"
#include "ui/widgets/snack_bar.h"
#include "ui/workspace_window/pane_splitter.h"
#include "ui/workspace_window/title_bar.h"
#include "workspace_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace velumo {
namespace {

struct WorkspacePageTest : test::WorkspaceFixture {
    // The default width leaves the editor 1200 - 208 - 296 = 696 pixels beside the sidebar and the
    // list at their default widths, so neither gets squeezed. Tests about narrow windows pass
    // their own size.
    void openLibrary(QSize size = QSize(1200, 800))
    {
        // gone.md and the folder old exist to be deleted by the trash test; old also serves as the
        // selected folder in the search test.
        openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "alpha"},
                                         {QStringLiteral("gone.md"), "gone"},
                                         {QStringLiteral("old/x.md"), "x"},
                                         {QStringLiteral("data.json"), "{}"}});
        show("xuan", "en", size);
    }
    QWidget* pane(const char* key) const { return page->findChild<QWidget*>(QString::fromLatin1(key)); }
    // False both for a pane that was not created and for one that is hidden. isVisible() also
    // needs the pane's ancestors to be visible, so the window must be up.
    bool shown(const char* key) const { return pane(key) && pane(key)->isVisible(); }
    // Reads the file on disk, not the settings object in memory, so a comparison shows whether
    // something was really written.
    QString settingsBytes() const { return QString::fromUtf8(test::readFile(appData.path() + QStringLiteral("/settings.json"))); }

    // A drag of a splitter by `dx` pixels, as the pointer does it; `release` ends it.
    void drag(PaneSplitter* splitter, int dx, bool release = true)
    {
        const QPoint start = splitter->rect().center();
        QTest::mousePress(splitter, Qt::LeftButton, {}, start);
        // Built by hand so that it carries the left button as held. The button argument is
        // NoButton because a move is not caused by a button. The global position is worked out
        // before the event is sent, while the splitter is still at its starting place.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(dx, 0), splitter->mapToGlobal(start + QPoint(dx, 0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(splitter, &move);
        if (release)
            QTest::mouseRelease(splitter, Qt::LeftButton, {}, start + QPoint(dx, 0));
        QApplication::processEvents();
    }
};

TEST_F(WorkspacePageTest, NormalAndTrashLayouts)
{
    openLibrary();
    EXPECT_TRUE(shown("sidebar") && shown("pageList") && shown("editorPane"));
    // Checks for a null pointer, which is stronger than hidden: the trash list does not exist
    // until the trash is opened.
    EXPECT_FALSE(pane("trashList"));

    // Both deletions are waited for, so the trash already holds its two items when it is selected.
    ASSERT_TRUE(kit::waitFor(controller->deletePage(idAt(QStringLiteral("gone.md")))));
    ASSERT_TRUE(kit::waitFor(controller->deleteFolder(QStringLiteral("old"))));
    controller->selectTrash();
    refresh();
    EXPECT_TRUE(shown("sidebar") && shown("trashList") && shown("trashPreview"));
    EXPECT_FALSE(shown("pageList") || shown("editorPane") || shown("trashFolderColumn"));
    EXPECT_EQ(pane("trashList")->x(), pane("sidebar")->width());

    // A trashed folder adds its column between the list and the preview; a trashed page does not.
    const QList<TrashItem> items = controller->trashItems();
    // The folder counts as one item: x.md inside it is not listed separately.
    ASSERT_EQ(items.size(), 2);
    // The order of the two items is left open, so the folder is picked by its kind and not by its
    // place.
    const TrashItem folderItem = items.at(0).folder() ? items.at(0) : items.at(1);
    const TrashItem pageItem = items.at(0).folder() ? items.at(1) : items.at(0);
    controller->selectTrashItem(folderItem.id());
    refresh();
    ASSERT_TRUE(shown("trashFolderColumn"));
    // QRect::right() is x + width - 1, the last pixel inside the rectangle, so the next column
    // begins one pixel after it.
    EXPECT_EQ(pane("trashFolderColumn")->x(), pane("trashList")->geometry().right() + 1);
    EXPECT_EQ(pane("trashPreview")->x(), pane("trashFolderColumn")->geometry().right() + 1);
    controller->selectTrashItem(pageItem.id());
    refresh();
    EXPECT_FALSE(shown("trashFolderColumn"));

    // A search shows the normal layout while the trash stays selected; clearing it returns to the trash.
    kit::waitFor(controller->setQuery(QStringLiteral("alpha")));
    refresh();
    EXPECT_TRUE(shown("pageList") && shown("editorPane"));
    EXPECT_FALSE(shown("trashList"));
    // An empty query ends the search. The trash was not selected again, so its list can come back
    // only if the selection outlived the search.
    kit::waitFor(controller->setQuery(QString()));
    refresh();
    EXPECT_TRUE(shown("trashList"));
}

// Messages of the panes, of the title bar (its share button) and of the window (its menus) all show over
// the panes.
TEST_F(WorkspacePageTest, MessagesFromThePanesTheTitleBarAndTheWindowShowOverThePanes)
{
    openLibrary();
    // The title bar and the window are not panes, yet their messages must end up in the same
    // place. The window is even an ancestor of the page.
    const QList<std::pair<const QWidget*, QString>> senders = {
        {pane("editorPane"), QStringLiteral("Copied to clipboard")},
        {page->titleBar(), QStringLiteral("Exported: a.pdf")},
        {page->window(), QStringLiteral("Export failed: PDF not written")},
    };
    for (const auto& [sender, message] : senders) {
        ASSERT_TRUE(showSnackBar(sender, message)) << message.toStdString();
        // The label is looked up under the page whoever the sender is. findChild() gives one
        // match, so the text check below also fails if an earlier message is still the one found.
        auto* text = page->findChild<QLabel*>(QStringLiteral("snackBar:text"));
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->isVisible());
        EXPECT_EQ(text->text(), message);
    }
}

TEST_F(WorkspacePageTest, SplittersDragStoreOnReleaseAndResetOnDoubleClick)
{
    openLibrary();
    const QString before = settingsBytes();
    PaneSplitter* sidebar = page->sidebarSplitter();
    // The handle covers x = 204 to 210: four pixels on the sidebar's side of the border at 208 and
    // three on the list's side.
    EXPECT_EQ(sidebar->geometry().left(), 208 - 4);
    EXPECT_EQ(sidebar->width(), 7);

    // A press and release without moving writes nothing.
    QTest::mouseClick(sidebar, Qt::LeftButton, {}, sidebar->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(settingsBytes(), before);

    // While dragging, the panes follow and nothing is stored; the release stores the width.
    drag(sidebar, 50, false);
    EXPECT_EQ(pane("sidebar")->width(), 258);
    EXPECT_EQ(pane("pageList")->x(), 258);
    EXPECT_EQ(controller->settings().sidebarWidth(), 208);
    // The width stored is the one the move had set, 208 + 50 = 258; the release adds nothing to
    // it.
    QTest::mouseRelease(sidebar, Qt::LeftButton, {}, sidebar->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(controller->settings().sidebarWidth(), 258);

    // Clamped to 168 … 400 while dragging.
    drag(sidebar, -300);
    // 258 - 300 would be -42, so the lower limit applies.
    EXPECT_EQ(controller->settings().sidebarWidth(), 168);

    PaneSplitter* list = page->listSplitter();
    // 296 + 1000 goes far beyond the upper limit of 560. At 1200 pixels with the sidebar at 168
    // there is room for a list of 560, so the limit is the list's own and not the window's.
    drag(list, 1000);
    EXPECT_EQ(controller->settings().listWidth(), 560);
    QTest::mouseDClick(list, Qt::LeftButton, {}, list->rect().center());
    QApplication::processEvents();
    // A double-click stores the default at once and the pane takes it too, with no drag in
    // between.
    EXPECT_EQ(controller->settings().listWidth(), 296);
    EXPECT_EQ(pane("pageList")->width(), 296);
    QTest::mouseDClick(sidebar, Qt::LeftButton, {}, sidebar->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(controller->settings().sidebarWidth(), 208);
    EXPECT_EQ(pane("sidebar")->width(), 208);
}

TEST_F(WorkspacePageTest, ANarrowWindowSqueezesTheEditorNotTheList)
{
    // Sets the list width alone, before the window opens; the sidebar keeps its 208, which the
    // sums below rely on.
    controller->settings().setPaneWidths(std::nullopt, 560.0);
    openLibrary(QSize(700, 600));
    // 700 - 208 leaves 492 for the list and the editor. Keeping 360 for the editor would leave the
    // list 132, less than its minimum of 220, so the list stops at 220 and the editor gets the
    // remaining 272.
    EXPECT_EQ(pane("pageList")->width(), 220);
    EXPECT_EQ(pane("editorPane")->width(), 700 - 208 - 220);
    // With 868 pixels the list gets what is left after the sidebar and 360 for the editor: 868 -
    // 208 - 360 = 300.
    window->get()->resize(208 + 300 + 360, 600);
    QApplication::processEvents();
    EXPECT_EQ(pane("pageList")->width(), 300);
    // Squeezing changes what is shown, not what is stored, so the list can grow back to 560 in a
    // wider window.
    EXPECT_EQ(controller->settings().listWidth(), 560);
}

// A stand-in for the editor: a text control inside the editor pane.
QPlainTextEdit* focusedEditor(QWidget* pane)
{
    auto* editor = new QPlainTextEdit(pane);
    editor->setObjectName(QStringLiteral("testEditor"));
    editor->resize(300, 200);
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden widget cannot hold the focus.
    editor->show();
    editor->setFocus();
    QApplication::processEvents();
    return editor;
}

TEST_F(WorkspacePageTest, ShortcutsActWhenTheFocusedEditorDoesNotTakeTheKey)
{
    openLibrary();
    QPlainTextEdit* editor = focusedEditor(page->editorPane());
    ASSERT_EQ(QApplication::focusWidget(), editor);
    int activated = 0, next = 0, previous = 0;

    // Without find actions Ctrl+F and Ctrl+G do nothing.
    press(QKeySequence(Qt::CTRL | int(Qt::Key_G)));
    // The callbacks capture the counters by reference, so they are valid only while this test body
    // runs. The Ctrl+G pressed before they were set must not be made up for later: next ends at 1,
    // not 2.
    controller->setFind(FindKeys{[&] { ++activated; }, [&] { ++next; }, [&] { ++previous; }});
    press(QKeySequence(Qt::CTRL | int(Qt::Key_F)));
    press(QKeySequence(Qt::CTRL | int(Qt::Key_G)));
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    EXPECT_EQ(std::make_tuple(activated, next, previous), std::make_tuple(1, 1, 1));

    press(QKeySequence(Qt::CTRL | int(Qt::Key_E)));
    EXPECT_EQ(controller->mode(), ViewMode::source);
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    EXPECT_TRUE(controller->locked());
    // Keys the editor takes stay in the editor.
    press(QKeySequence(Qt::Key_X));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("x"));
    EXPECT_EQ(QApplication::focusWidget(), editor);

    press(QKeySequence(Qt::CTRL | int(Qt::Key_N)));
    const QuestionInfo prompt = test::waitForQuestion(dialogs());
    EXPECT_EQ(prompt.kind, QuestionKind::prompt);
    EXPECT_EQ(prompt.title, QStringLiteral("New Page"));
    // Answers the prompt without a value, so the test does not end with an open question.
    dialogs().answer(std::nullopt);
}

TEST_F(WorkspacePageTest, SearchKeysAndEscape)
{
    openLibrary();
    page->setFocus();
    // Esc without a search does nothing.
    controller->selectFolder(QStringLiteral("old"));
    settle();
    // The result is dropped on purpose: this clears what selecting the folder raised, so that the
    // next call counts the Escape alone.
    takeNotifications();
    press(QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(takeNotifications(), 0);

    press(QKeySequence(Qt::CTRL | int(Qt::Key_K)));
    QLineEdit* search = page->sidebar()->searchField();
    ASSERT_EQ(QApplication::focusWidget(), search);
    QTest::keyClicks(search, QStringLiteral("alp"));
    // The typed text has to reach the controller before the query is read.
    settle();
    EXPECT_EQ(controller->query(), QStringLiteral("alp"));
    // Esc in the search box ends the search and shows the selected folder again.
    press(QKeySequence(Qt::Key_Escape));
    refresh();
    EXPECT_EQ(controller->query(), QString());
    EXPECT_EQ(controller->folder(), QStringLiteral("old"));
    // The field must be emptied along with the query, or the box would show a search that is no
    // longer running.
    EXPECT_EQ(search->text(), QString());
}

TEST_F(WorkspacePageTest, FocusReturnsToThePageAfterADialogAndAfterTheFocusedControlGoes)
{
    openLibrary();
    page->setFocus();
    press(QKeySequence(Qt::CTRL | int(Qt::Key_N)));
    // The prompt opens after the key press has returned, so the test waits for it before looking
    // at the focus.
    test::waitForQuestion(dialogs());
    // While the dialog is open the page does not take the focus back.
    QApplication::processEvents();
    EXPECT_FALSE(page->hasFocus());
    dialogs().answer(std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return dialogs().openQuestions().isEmpty(); }));
    // The window manager gives the window back its activation when the dialog goes (offscreen nobody does).
    window->get()->activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == window->get(); }));
    // Either the page or a control inside it may hold the focus, since the shortcuts work from
    // both. focusWidget() is null while nothing has it, hence the first check.
    ASSERT_TRUE(test::spinUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == page || page->isAncestorOf(focus));
    }));
    // Ctrl+N works again without a click.
    press(QKeySequence(Qt::CTRL | int(Qt::Key_N)));
    EXPECT_EQ(test::waitForQuestion(dialogs()).kind, QuestionKind::prompt);
    dialogs().answer(std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return dialogs().openQuestions().isEmpty(); }));
    window->get()->activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == window->get(); }));

    QPlainTextEdit* editor = focusedEditor(page->editorPane());
    ASSERT_EQ(QApplication::focusWidget(), editor);
    // Destroys the control that holds the focus. The page itself must then take it, which may need
    // a few turns of the event loop.
    delete editor;
    ASSERT_TRUE(test::spinUntil([&] { return page->hasFocus(); }));
}

} // namespace
} // namespace velumo
