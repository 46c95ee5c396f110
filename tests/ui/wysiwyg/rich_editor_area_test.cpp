/*
 * Runs the rich-text page area inside an editor pane over a small library and checks it against
 * the files on disk. Keys go to the view and change the document's state; a manually advanced
 * scheduler or an explicit flush then saves, and the tests read the page file back. Pages and
 * modes change asynchronously, so the tests wait for the new area before they touch it, and the
 * fixture looks up area, view and document afresh on each call. The functions that create the rich
 * editor sit in a shared slot, which is filled and emptied around each test.
 */
#include "ui/wysiwyg/rich_editor_area.h"

#include "../widgets/widget_fixture.h"
#include "kit/async/manual_scheduler.h"
#include "kit/codeedit/code_editor.h"
#include "kit/richtext/view/editor_widget.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/page_document.h"
#include "ui/editor/source_editor.h"
#include "ui/editor_pane/backlinks_bar.h"
#include "ui/editor_pane/editor_pane.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "ui/editor_pane/tag_bar.h"
#include "ui/widgets/snack_bar.h"
#include "ui/wysiwyg/wysiwyg_document.h"
#include "ui/wysiwyg/wysiwyg_editor.h"
#include "ui/wysiwyg/wysiwyg_find.h"
#include "workspace/controller_fixture.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

namespace velumo {
namespace {

namespace rt = kit::richtext;
using test::readFile;

// Holds a library of three pages and a pane in Edit mode. The pane belongs to the window, so the
// pointer to it is valid only as long as the window lives.
struct RichPaneFixture : test::ControllerFixture {
    test::ThemedWindow window;
    kit::ManualScheduler scheduler;
    EditorPane* pane = nullptr;

    RichPaneFixture()
    {
        // Filled before the pane is made and put in Edit mode, so the rich editor is there when
        // the first page needs it.
        richEditorSlot() = richEditorFunctions();
        // `a.md` links to `b.md`, which gives that page a backlink. `messy.md` has extra spaces
        // and no blank line after its heading, for the tidy test.
        openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "# A\n\nSee [[b]].\n"},
                                         {QStringLiteral("b.md"), "Bee\n"},
                                         {QStringLiteral("messy.md"), "##   Title\ntext\n"}});
        pane = new EditorPane(*controller);
        // With this scheduler the autosave's delay passes only when a test advances it.
        pane->setScheduler(&scheduler);
        (new QHBoxLayout(window.get()))->addWidget(new SnackBarHost(pane));
        controller->setMode(ViewMode::edit);
        QApplication::processEvents();
    }

    ~RichPaneFixture() override
    {
        // The window goes first, by hand: the pane in it uses the scheduler, which would otherwise
        // be destroyed before the window, being declared after it.
        window.window.reset();
        // The slot outlives the fixture, so it is emptied for whatever runs next.
        richEditorSlot() = {};
    }

    // Waits for the page's id as well as for an area, since the pane may still show the previous
    // page right after the selection. A failed wait leaves only this helper; the calling test goes
    // on.
    void show(const QString& path)
    {
        controller->selectPage(idAt(path));
        ASSERT_TRUE(waitUntil([&] { return area() && pane->currentDocument()->pageId() == idAt(path); }));
    }
    void switchTo(ViewMode mode)
    {
        controller->setMode(mode);
        // Any mode other than Edit is taken to show a source editor.
        ASSERT_TRUE(waitUntil([&] { return mode == ViewMode::edit ? area() != nullptr : pane->sourceEditor() != nullptr; }));
    }
    // Null while no document is loaded, which is what the waits rely on.
    RichEditorArea* area() const
    {
        auto* document = pane->currentDocument();
        return document && document->loaded() ? pane->findChild<RichEditorArea*>() : nullptr;
    }
    // Null when the current document is of another kind, as in Source mode.
    WysiwygDocument* document() const { return qobject_cast<WysiwygDocument*>(pane->currentDocument()); }
    // Does not check for a missing area, so a page has to be shown in Edit mode first.
    rt::EditorWidget& view() const { return *area()->editor()->view(); }
    // Types at a position of the rich-text page, then lets the autosave run.
    void typeAt(const rt::Position& position, const QString& text)
    {
        // A position is a path of block indexes and an offset: `{{1}, 0}` in `a.md` is the start
        // of `See`, the block after the heading.
        document()->state()->setSelection(rt::Selection::collapsed(position));
        view().setFocus();
        QTest::keyClicks(&view(), text);
        scheduler.advanceBy(600);
        QApplication::processEvents();
    }
};

TEST_F(RichPaneFixture, EditModeShowsThePageInTheRichEditorWithItsBarsAndTypingSaves)
{
    show(QStringLiteral("a.md"));
    ASSERT_NE(document(), nullptr);
    EXPECT_EQ(pane->sourceEditor(), nullptr);
    EXPECT_TRUE(view().isEditable());
    ASSERT_NE(view().header(), nullptr);
    EXPECT_EQ(view().header()->findChild<TagBar*>(), area()->tagBar());
    ASSERT_NE(view().footer(), nullptr);
    BacklinksBar* backlinks = view().footer()->findChild<BacklinksBar*>();
    ASSERT_NE(backlinks, nullptr);
    EXPECT_NE(qobject_cast<WysiwygFind*>(pane->findTarget()), nullptr);
    ASSERT_TRUE(controller->find());

    // b.md is linked from a.md; the footer follows the height of what it holds.
    show(QStringLiteral("b.md"));
    backlinks = view().footer()->findChild<BacklinksBar*>();
    // The backlinks arrive some time after the page, so the list is waited for before it is
    // searched.
    ASSERT_TRUE(waitUntil([&] { return backlinks->backlinks() && !backlinks->backlinks()->isEmpty(); }));
    EXPECT_NE(backlinks->findChild<QWidget*>(QStringLiteral("backlink:a.md")), nullptr);
    QWidget* footer = view().footer();
    const int before = footer->height();
    // Makes the bar 40 taller than it is; the footer has to grow by the same amount.
    backlinks->setFixedHeight(backlinks->height() + 40);
    ASSERT_TRUE(waitUntil([&] { return footer->height() == before + 40; }));

    show(QStringLiteral("a.md"));
    typeAt({{1}, 0}, QStringLiteral("Hi "));
    EXPECT_EQ(readFile(file(QStringLiteral("a.md"))), "# A\n\nHi See [[b]].\n");

    // A tag given in the tag bar reaches the file's front matter with the next save.
    area()->tagBar()->config().onChange({QStringLiteral("work")});
    // `flushEditor()` returns a function, and the second pair of brackets runs it. This saves at
    // once, without advancing the scheduler.
    controller->flushEditor()();
    EXPECT_EQ(readFile(file(QStringLiteral("a.md"))), "---\ntags: [work]\n---\n# A\n\nHi See [[b]].\n");
    // The save has to come back to the bar as well: its own list shows the new tag.
    ASSERT_TRUE(waitUntil([&] { return area() && area()->tagBar()->config().tags == QStringList{"work"}; }));
}

TEST_F(RichPaneFixture, ModeSwitchesReuseTheRichDocumentOnlyWhileTheFileMatchesIt)
{
    show(QStringLiteral("a.md"));
    // Kept to tell by its address whether a later switch brings back the same document or a new
    // one.
    WysiwygDocument* first = document();
    typeAt({{1}, 0}, QStringLiteral("x"));

    // Edit → Source → Edit: the same rich document comes back with its history.
    switchTo(ViewMode::source);
    EXPECT_EQ(pane->previousDocument(), first);
    switchTo(ViewMode::edit);
    EXPECT_EQ(document(), first);
    EXPECT_TRUE(first->canUndo());

    // Typing in Source makes the next Edit load the page anew.
    switchTo(ViewMode::source);
    EditorController& source = *qobject_cast<PageDocument*>(pane->currentDocument())->controller();
    source.codeController().setSelection(kit::codeedit::TextSelection::collapsed(0, 2));
    source.insertText(QStringLiteral("y"));
    scheduler.advanceBy(600);
    switchTo(ViewMode::edit);
    ASSERT_TRUE(waitUntil([&] { return document() && document() != first; }));
    WysiwygDocument* second = document();
    // The heading's text comes without its `# `, and shows that the new document was read from the
    // file as Source left it.
    EXPECT_EQ(second->state()->document().blocks().at(0)->delta().plainText(), QStringLiteral("yA"));

    // Undo across: Source gives the step back to the rich document, which undoes its last edit.
    typeAt({{1}, 0}, QStringLiteral("z"));
    // The `z` lands in front of the `x` typed before the first switch, which is by now part of the
    // file.
    EXPECT_EQ(readFile(file(QStringLiteral("a.md"))), "# yA\n\nzxSee [[b]].\n");
    switchTo(ViewMode::source);
    ASSERT_TRUE(pane->undoAcross());
    EXPECT_TRUE(pane->undoAcross()->label().startsWith(QStringLiteral("Undo (back to Edit): ")));
    // Returns to Edit and undoes there, so only the `z` goes: the `x` was in the page when this
    // document was loaded.
    pane->undoAcross()->action();
    ASSERT_TRUE(waitUntil([&] { return area() && document() == second; }));
    controller->flushEditor()();
    EXPECT_EQ(readFile(file(QStringLiteral("a.md"))), "# yA\n\nxSee [[b]].\n");
}

TEST_F(RichPaneFixture, TheLockMakesTheRichEditorReadOnly)
{
    show(QStringLiteral("a.md"));
    controller->toggleLock();
    ASSERT_TRUE(waitUntil([&] { return area() && !view().isEditable(); }));
    EXPECT_TRUE(document()->locked());
    // Without a change handler the tag bar has no way to alter the page's tags.
    EXPECT_FALSE(area()->tagBar()->config().onChange);
    EXPECT_FALSE(pane->undoAcross());
    for (const rt::CommandShortcut& shortcut : view().commandShortcuts())
        EXPECT_NE(shortcut.key, QStringLiteral("tidy up (velumo)"));
    // Sends the keys and lets the autosave's time pass, so the check below would catch a late
    // write too.
    typeAt({{1}, 0}, QStringLiteral("x"));
    EXPECT_EQ(readFile(file(QStringLiteral("a.md"))), "# A\n\nSee [[b]].\n");

    controller->toggleLock();
    ASSERT_TRUE(waitUntil([&] { return area() && view().isEditable(); }));
    EXPECT_FALSE(document()->locked());
}

// Takes the addresses QDesktopServices would hand to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // The addresses in the order they were opened.
    QStringList opened;

public Q_SLOTS:
    // Called by its name through Qt's meta-object system, so it has to stay a slot called `open`.
    void open(const QUrl& url) { opened.append(url.toString()); }
};

// A followed link (Ctrl+click, a click under the lock, the link menu's Open) goes the way of the reading
// view's: web and mail addresses to the desktop, a relative path to the library's page, or a word that it
// is missing; nothing else reaches the desktop.
TEST_F(RichPaneFixture, FollowedLinksGoWhereTheReadingViewSendsThem)
{
    UrlRecorder desktop;
    // Schemes that must not be opened are handled as well: if one got through, it would show up in
    // the recorder instead of starting something on the desktop.
    const QStringList schemes{"http", "https", "mailto", "javascript", "file", "ssh"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &desktop, "open");
    // The handlers are global to the process. The guard removes them even when an assertion ends
    // the test early, and it runs before the recorder they point to is destroyed.
    const auto unhandle = qScopeGuard([&] {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    });
    show(QStringLiteral("a.md"));
    for (const bool locked : {false, true}) {
        if (locked) {
            controller->toggleLock();
            ASSERT_TRUE(waitUntil([&] { return area() && !view().isEditable(); }));
            // The wait above is for the lock; the first round ended on `b.md`, so the second
            // starts from `a.md` again.
            show(QStringLiteral("a.md"));
        }
        desktop.opened.clear();
        // The last two addresses have no scheme: a path from the root and one that leads out of
        // the library. Neither may reach the desktop.
        for (const char* href : {"https://example.com/a", "mailto:a@example.com", "javascript:alert(1)",
                                 "file:///etc/passwd", "ssh://host", "/etc/passwd", "../outside.md"})
            view().openLink(QString::fromLatin1(href));
        EXPECT_EQ(desktop.opened, (QStringList{"https://example.com/a", "mailto:a@example.com"})) << locked;

        view().openLink(QStringLiteral("Gone%20Page.md"));
        auto* message = window.get()->findChild<QLabel*>(QStringLiteral("snackBar:text"));
        ASSERT_NE(message, nullptr);
        // The message names the page with `%20` decoded and without its `.md`.
        EXPECT_EQ(message->text(), QStringLiteral("The page does not exist: Gone Page")) << locked;

        view().openLink(QStringLiteral("b.md"));
        ASSERT_TRUE(waitUntil([&] { return controller->page() && controller->page()->id() == idAt(QStringLiteral("b.md")); })) << locked;
        // Still the two addresses from above: the missing page and the opened one added nothing.
        EXPECT_EQ(desktop.opened.size(), 2) << locked;
    }
}

TEST_F(RichPaneFixture, AJumpSelectsItsMatchAndTidyRewritesThePage)
{
    show(QStringLiteral("b.md"));
    const QString a = idAt(QStringLiteral("a.md"));
    controller->revealPage(a, PageJump{a, 2, 0, 3, QStringLiteral("see"), 0});
    ASSERT_TRUE(waitUntil([&] {
        // Also waits until the controller holds no jump any more.
        return area() && document()->pageId() == a && !controller->jump()
               && document()->state()->selection() == rt::Selection::single({1}, 0, 3);
    }));

    show(QStringLiteral("messy.md"));
    view().setFocus();
    // Alt+Shift+F runs the tidy command on the whole page.
    QTest::keyClick(&view(), Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return readFile(file(QStringLiteral("messy.md"))) == "## Title\n\ntext\n"; }));
    // The area follows the new editor state, with a find target over it.
    ASSERT_TRUE(waitUntil([&] { return area() && area()->editor()->config().state == document()->state(); }));
    // The new state starts with an empty history, so the tidying cannot be undone from it.
    EXPECT_FALSE(document()->canUndo());
    auto* find = qobject_cast<WysiwygFind*>(pane->findTarget());
    ASSERT_NE(find, nullptr);
    find->input().setText(QStringLiteral("title"));
    // `title` finds `Title`: the search ignores case, and it runs over the tidied page.
    EXPECT_EQ(find->count(), 1);
    EXPECT_EQ(area()->editor()->config().find, find);
}

} // namespace
} // namespace velumo

#include "rich_editor_area_test.moc"
