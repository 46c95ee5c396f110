/*
 * Drives the trash screens of a workspace window by mouse clicks and compares what the widgets and
 * the controller then report. A test fills a library, deletes from it through the controller,
 * selects the trash and shows the window. From there a key leads to a card's rectangle, the
 * rectangle to a click, and the click to a new selection in the controller, which decides what the
 * folder column and the preview show. A refresh has to follow each such change before widgets are
 * looked up again.
 */
#include "ui/trash/trash_list.h"

#include "library/library_store.h"
#include "ui/editor/paper_switcher.h"
#include "ui/editor/source_text_style.h"
#include "ui/reading/reading_view.h"
#include "ui/trash/trash_cards.h"
#include "ui/trash/trash_folder_column.h"
#include "ui/trash/trash_preview.h"
#include "ui/widgets/elided_label.h"
#include "ui/workspace_window/workspace_fixture.h"

#include <QTextEdit>

namespace velumo {
namespace {

struct TrashScreensTest : test::WorkspaceFixture {
    // A library "Lib" whose trash holds (newest first) the folder "old" (old/sub/c.md, old/d.json), the
    // plain-text page notes/b.txt and the Markdown page a.md.
    void openTrash(const char* theme = "xuan")
    {
        // keep.md is not deleted below, which gives the link test a live page to open.
        openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "# A\nalpha text\n"},
                                         {QStringLiteral("notes/b.txt"), "bee\n"},
                                         {QStringLiteral("old/sub/c.md"), "see\n"},
                                         {QStringLiteral("old/d.json"), "{\"d\": 1}\n"},
                                         {QStringLiteral("keep.md"), "kept\n"}});
        // Each deletion is awaited before the next one starts, so the order of the entries is
        // fixed: the folder, deleted last, stands first in the list.
        ASSERT_TRUE(kit::waitFor(controller->deletePage(idAt(QStringLiteral("a.md")))));
        ASSERT_TRUE(kit::waitFor(controller->deletePage(idAt(QStringLiteral("notes/b.txt")))));
        ASSERT_TRUE(kit::waitFor(controller->deleteFolder(QStringLiteral("old"))));
        controller->selectTrash();
        show(theme);
        refresh();
    }

    template <typename T>
    T* find(const QString& key) const
    {
        // Matches both the object name and the type, and gives null when no such widget exists.
        // Tests use that null to prove that something is absent from the screen.
        return page->findChild<T*>(key);
    }
    // The trash list and the folder's column are widgets of one type, so the key tells them apart.
    TrashCards* cards(const char* key = "trashCards") const { return find<TrashCards>(QString::fromLatin1(key)); }
    QStringList keys(const char* view = "trashCards") const
    {
        // Keys are gathered in row order, so comparing the result checks the order of the cards as
        // well. The view has to exist when this is called.
        QStringList keys;
        for (int row = 0; row < cards(view)->count(); ++row)
            keys << cards(view)->card(row).key;
        return keys;
    }
    // Clicks a card or a Put Back by its key.
    void click(const QString& key, const char* view = "trashCards")
    {
        TrashCards* list = cards(view);
        // A failed assertion returns from this helper only; the calling test runs on with its next
        // statement.
        ASSERT_TRUE(list) << view;
        const QRect rect = list->keyRect(key);
        // An empty rectangle means that the list offers nothing under this key, for example no Put
        // Back on a card.
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        // The rectangle is in the viewport's coordinates, so the event goes to the viewport and
        // not to the list around it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        refresh();
    }
    QString text(const char* key) const { return find<ElidedLabel>(QString::fromLatin1(key))->text(); }
    bool shown(const char* key) const
    {
        // False both for a widget that does not exist and for one that is hidden, itself or
        // through a parent.
        auto* widget = find<QWidget>(QString::fromLatin1(key));
        return widget && widget->isVisible();
    }
    // Null while no text is previewed, which the tests read as a blank preview.
    QTextEdit* previewText() const { return find<QTextEdit>(QStringLiteral("trashPreviewText")); }
};

// All selections are made in one window, so each step also starts from what the previous one left
// on the screen.
TEST_F(TrashScreensTest, EntriesSelectAndPreviewByFormat)
{
    openTrash();
    EXPECT_EQ(text("trashItemCount"), QStringLiteral("3 items"));
    EXPECT_EQ(keys(), (QStringList{"trashItem:old", "trashItem:notes/b.txt", "trashItem:a.md"}));
    EXPECT_FALSE(previewText()) << "nothing selected: only the background";
    EXPECT_FALSE(shown("trashReadOnlyBar"));

    click(QStringLiteral("trashItem:a.md"));
    ASSERT_TRUE(controller->trashItem());
    EXPECT_EQ(controller->trashItem()->path(), QStringLiteral("a.md"));
    // Markdown is rendered by the reading view.
    auto* reading = find<ReadingView>(QStringLiteral("readingView"));
    ASSERT_TRUE(reading);
    EXPECT_TRUE(shown("trashReadOnlyBar"));
    EXPECT_EQ(reading->markdown(), QStringLiteral("# A\nalpha text\n"));
    // The path is the one the page had in the library, not that of its file in the trash, because
    // links are resolved against it.
    EXPECT_EQ(reading->context().pagePath, QStringLiteral("a.md"));

    // Plain text in the body font, other formats in the source text style.
    click(QStringLiteral("trashItem:notes/b.txt"));
    EXPECT_EQ(previewText()->toPlainText(), QStringLiteral("bee\n"));
    // Taken once and used twice: the plain-text page must differ from this family, and d.json
    // further down must match it.
    const QString sourceFamily = sourceTextStyle(Qt::black, page).font.family();
    EXPECT_NE(previewText()->document()->defaultFont().family(), sourceFamily);

    // A folder: its column lists its pages; the preview stays blank until one is chosen.
    click(QStringLiteral("trashItem:old"));
    ASSERT_TRUE(shown("trashFolderColumn"));
    EXPECT_EQ(text("trashFolderName"), QStringLiteral("old"));
    // Keys inside the column are relative to the deleted folder: old/sub/c.md is listed as
    // sub/c.md.
    EXPECT_EQ(keys("trashFolderCards"), (QStringList{"trashPage:d.json", "trashPage:sub/c.md"}));
    EXPECT_FALSE(previewText());
    // A page inside it resolves links against the folder's old place; a link to a live page leaves the
    // trash and opens it, a link to a missing one does nothing.
    click(QStringLiteral("trashPage:sub/c.md"), "trashFolderCards");
    // Looked up again, because other previews were shown since the first lookup and the earlier
    // pointer may no longer name a living view.
    reading = find<ReadingView>(QStringLiteral("readingView"));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->context().pagePath, QStringLiteral("old/sub/c.md"));
    // The text of c.md holds no link, so the tap is made by calling the context's handler with a
    // target.
    reading->context().tapWiki(QStringLiteral("nowhere"));
    refresh();
    EXPECT_TRUE(controller->trashSelected());
    reading->context().tapWiki(QStringLiteral("keep"));
    refresh();
    EXPECT_FALSE(controller->trashSelected());
    EXPECT_EQ(controller->pageId(), idAt(QStringLiteral("keep.md")));
    // Going back to the trash brings the folder's column back without another click on its entry:
    // the next click already finds d.json there.
    controller->selectTrash();
    refresh();
    click(QStringLiteral("trashPage:d.json"), "trashFolderCards");
    EXPECT_EQ(controller->trashPagePath(), QStringLiteral("d.json"));
    ASSERT_TRUE(previewText());
    EXPECT_EQ(previewText()->toPlainText(), QStringLiteral("{\"d\": 1}\n"));
    EXPECT_EQ(previewText()->document()->defaultFont().family(), sourceFamily);
}

// The folder column makes each card as it is needed: the cards are those of the selected folder entry's pages
// as the controller lists them, and stay so while a page is chosen and when another folder is selected.
TEST_F(TrashScreensTest, FolderColumnShowsTheCardsOfTheSelectedFolderEntry)
{
    // The folders hold two and three pages, so a column that kept the rows of the earlier folder
    // would fail on the count alone.
    openWith(QStringLiteral("Lib"), {{QStringLiteral("old/sub/c.md"), "see\n"},
                                     {QStringLiteral("old/d.json"), "{\"d\": 1}\n"},
                                     {QStringLiteral("more/e.md"), "e\n"},
                                     {QStringLiteral("more/f.txt"), "f\n"},
                                     {QStringLiteral("more/g/h.md"), "h\n"}});
    ASSERT_TRUE(kit::waitFor(controller->deleteFolder(QStringLiteral("old"))));
    ASSERT_TRUE(kit::waitFor(controller->deleteFolder(QStringLiteral("more"))));
    controller->selectTrash();
    show();
    refresh();
    // Reads the selected entry afresh at each call and builds the expected cards from the
    // controller's pages, so whole cards are compared and not just their keys.
    const auto expectCardsOf = [&](const QString& path) {
        const std::optional<TrashItem> item = controller->trashItem();
        ASSERT_TRUE(item && item->path() == path);
        const QList<TrashedPage> pages = controller->trashFolderPages().value(item->id());
        TrashCards* column = cards("trashFolderCards");
        // Equal counts are asserted first because the loop uses the column's row as an index into
        // the pages.
        ASSERT_EQ(column->count(), pages.size()) << path.toStdString();
        for (int row = 0; row < column->count(); ++row)
            EXPECT_EQ(column->card(row), trashPageCard(*item, pages.at(row))) << path.toStdString() << row;
    };
    click(QStringLiteral("trashItem:old"));
    expectCardsOf(QStringLiteral("old"));
    click(QStringLiteral("trashPage:sub/c.md"), "trashFolderCards");
    EXPECT_EQ(controller->trashPagePath(), QStringLiteral("sub/c.md"));
    expectCardsOf(QStringLiteral("old"));
    click(QStringLiteral("trashItem:more"));
    expectCardsOf(QStringLiteral("more"));
    EXPECT_EQ(keys("trashFolderCards"), (QStringList{"trashPage:e.md", "trashPage:f.txt", "trashPage:g/h.md"}));
    click(QStringLiteral("trashPage:g/h.md"), "trashFolderCards");
    EXPECT_EQ(controller->trashPagePath(), QStringLiteral("g/h.md"));
}

// Follows both actions from the click through the dialog to the changed trash; putting back is
// first cancelled and then confirmed.
TEST_F(TrashScreensTest, PutBackAndEmptyTrashAskFirst)
{
    openTrash();
    click(QStringLiteral("trash:restore:a.md"));
    QuestionInfo question = test::waitForQuestion(dialogs());
    EXPECT_EQ(question.kind, QuestionKind::confirm);
    EXPECT_EQ(question.title, QStringLiteral("Put Back"));
    // a.md lay at the root, so the message names the library as the destination, and the title
    // appears without its extension.
    EXPECT_EQ(question.text, QStringLiteral("“a” will be put back in “Lib”."));
    // An answer of nullopt cancels the dialog. The wait lets the question close first, so that the
    // count below is not read while it is still open.
    dialogs().answer(std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return dialogs().openQuestions().isEmpty(); }));
    refresh();
    EXPECT_EQ(controller->trashItems().size(), 3) << "a cancelled dialog changes nothing";

    click(QStringLiteral("trash:restore:a.md"));
    test::waitForQuestion(dialogs());
    dialogs().answer(QStringLiteral("ok"));
    // Putting back may finish later than the answer, so the test waits for the list to shrink from
    // 3 entries to 2 before it looks at the library.
    ASSERT_TRUE(waitUntil([&] { return controller->trashItems().size() == 2; }));
    // What was put back is selected, which leaves the trash.
    EXPECT_TRUE(library().pageByPath(QStringLiteral("a.md")));
    EXPECT_EQ(controller->pageId(), idAt(QStringLiteral("a.md")));

    controller->selectTrash();
    refresh();
    EXPECT_EQ(keys(), (QStringList{"trashItem:old", "trashItem:notes/b.txt"}));
    clickWidget(QStringLiteral("emptyTrashButton"));
    question = test::waitForQuestion(dialogs());
    EXPECT_EQ(question.title, QStringLiteral("Empty Trash"));
    EXPECT_EQ(question.text, QStringLiteral("2 items will be moved to the system Trash, where you can still recover them."));
    dialogs().answer(QStringLiteral("ok"));
    // Emptying is awaited in the same way; the label and the button are read only after the list
    // is empty and the screen refreshed.
    ASSERT_TRUE(waitUntil([&] { return controller->trashItems().isEmpty(); }));
    refresh();
    EXPECT_EQ(text("trashItemCount"), QStringLiteral("0 items"));
    EXPECT_TRUE(shown("trashEmptyText"));
    EXPECT_EQ(text("trashEmptyText"), QStringLiteral("Trash is empty"));
    EXPECT_FALSE(shown("emptyTrashButton")) << "an empty trash is never emptied";
}

TEST_F(TrashScreensTest, ALibraryOfANewerFormatOnlyShowsItsTrash)
{
    openTrash();
    // The library is closed before its info file is edited, and opened again so that the changed
    // version is read from disk.
    kit::waitFor(controller->closeLibrary(false));
    const QString dir = folder(QStringLiteral("Lib"));
    const QString info = dir + QStringLiteral("/.velumo/library.json");
    // Only the version number changes. The replacement needs this exact spelling in the file:
    // without a match the content would be written back as it was and the library would open as an
    // ordinary one.
    test::writeFile(info, test::readFile(info).replace("\"formatVersion\": 1", "\"formatVersion\": 2"));
    ASSERT_TRUE(kit::waitFor(controller->openLibrary(dir)));
    settle();
    controller->selectTrash();
    show();
    refresh();
    // The three entries are still listed. What is gone is the means to change them: the cards have
    // no restore key, Put Back has no rectangle to click, and the button for emptying is not
    // shown.
    ASSERT_EQ(keys().size(), 3);
    for (int row = 0; row < cards()->count(); ++row)
        EXPECT_TRUE(cards()->card(row).restoreKey.isEmpty()) << cards()->card(row).key.toStdString();
    EXPECT_TRUE(cards()->keyRect(QStringLiteral("trash:restore:a.md")).isEmpty());
    EXPECT_FALSE(shown("emptyTrashButton"));
    // The cards still select and preview.
    click(QStringLiteral("trashItem:a.md"));
    EXPECT_TRUE(find<ReadingView>(QStringLiteral("readingView")));
}

TEST_F(TrashScreensTest, StyleSwitcherSavesTheStyleAndTheGridThemeHasNone)
{
    openTrash();
    auto* dashed = find<GlyphOption>(QStringLiteral("trashStyle:dashed"));
    ASSERT_TRUE(dashed);
    // Before a choice is made, dim is the checked style.
    EXPECT_TRUE(find<GlyphOption>(QStringLiteral("trashStyle:dim"))->isChecked());
    EXPECT_EQ(dashed->toolTip(), QStringLiteral("Trash style：Dashed tray"));
    QTest::mouseClick(dashed, Qt::LeftButton);
    refresh();
    EXPECT_EQ(controller->settings().trashStyle(), QStringLiteral("dashed"));
    // The options are found again after the refresh instead of through the earlier pointer, which
    // may be stale by then.
    EXPECT_TRUE(find<GlyphOption>(QStringLiteral("trashStyle:dashed"))->isChecked());
    EXPECT_FALSE(find<GlyphOption>(QStringLiteral("trashStyle:dim"))->isChecked());

    // The window is dropped before show() is called with the other theme; the trash keeps its
    // entries.
    window.reset();
    show("bauhaus");
    refresh();
    // No option appears although dashed was saved a moment ago. The visible button for emptying
    // proves that the trash is on the screen, so the null is not due to a page that failed to
    // open.
    EXPECT_FALSE(find<GlyphOption>(QStringLiteral("trashStyle:dashed")));
    EXPECT_TRUE(shown("emptyTrashButton"));
}

} // namespace
} // namespace velumo
