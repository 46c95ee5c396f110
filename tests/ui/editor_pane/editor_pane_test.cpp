#include "ui/editor_pane/editor_pane.h"

#include "../widgets/widget_fixture.h"
#include "kit/async/manual_scheduler.h"
#include "kit/codeedit/code_editor.h"
#include "kit/fs/file_read.h"
#include "l10n/l.h"
#include "library/snapshot.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/find_target.h"
#include "ui/editor/page_document.h"
#include "ui/editor/source_editor.h"
#include "ui/editor/source_toolbars.h"
#include "ui/editor_pane/backlinks_bar.h"
#include "ui/editor_pane/rich_editor_slot.h"
#include "ui/editor_pane/status_bar.h"
#include "ui/editor_pane/tag_bar.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/snack_bar.h"
#include "workspace/controller_fixture.h"
#include "workspace/describe_failure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

namespace velumo {
namespace {

using test::readFile;
using test::writeFile;

// A stand-in for the rich-text document: it reads the page, remembers its hash, counts its undos and
// writes nothing.
class FakeRichDoc : public EditingDoc {
public:
    FakeRichDoc(DocContext context, QString pageId, QObject* parent, QStringList* disposals)
        : EditingDoc(std::move(context), std::move(pageId), parent), m_disposals(disposals)
    {
    }

    bool canUndo() const override { return true; }
    std::optional<ChangeDesc> undoChange() const override { return std::nullopt; }
    void undo() override { ++undos; }
    QCoro::Task<> load() override
    {
        if (const auto path = pageFilePath())
            m_savedHash = hashBytes(kit::readRegularFile(*path));
        m_loaded = true;
        notify();
        co_return;
    }
    void save() override {}
    QCoro::Task<> onLibraryChanged() override { co_return; }
    void dispose() override { m_disposals->append(pageId()); }
    bool hasContent() const override { return false; }
    QCoro::Task<> loadBytes(QByteArray, bool) override { co_return; }
    QString contentText() const override { return {}; }

    int undos = 0;

private:
    QStringList* m_disposals;
};

struct PaneFixture : test::ControllerFixture {
    test::ThemedWindow window;
    kit::ManualScheduler scheduler;
    EditorPane* pane = nullptr;
    int richMade = 0;
    QStringList richDisposals;   // page ids of the rich documents disposed

    PaneFixture()
    {
        openWith(QStringLiteral("Lib"), {{QStringLiteral("a.md"), "# A\n\nSee [[b]].\n"},
                                         {QStringLiteral("b.md"), "Bee\n"},
                                         {QStringLiteral("notes.txt"), "plain\n"},
                                         {QStringLiteral("data.json"), "{}\n"}});
        pane = new EditorPane(*controller);
        pane->setScheduler(&scheduler);
        auto* host = new SnackBarHost(pane);
        (new QHBoxLayout(window.get()))->addWidget(host);
        QApplication::processEvents();
    }

    ~PaneFixture() override
    {
        window.window.reset();
        richEditorSlot() = {};
    }

    void plugFakeRichEditor()
    {
        RichEditorSlot& slot = richEditorSlot();
        slot.makeDocument = [this](DocContext context, QString id, bool, QObject* parent) -> EditingDoc* {
            ++richMade;
            return new FakeRichDoc(std::move(context), std::move(id), parent, &richDisposals);
        };
        slot.hasEditor = [](EditingDoc*) { return true; };
        slot.makeArea = [](const RichEditorArgs& args, QWidget* parent) -> QWidget* {
            delete args.backlinks;
            auto* area = new QLabel(QStringLiteral("rich"), parent);
            area->setObjectName(QStringLiteral("richArea"));
            return area;
        };
    }

    // Selects the page at `path` and waits until its document has loaded and is shown.
    void show(const QString& path)
    {
        controller->selectPage(idAt(path));
        ASSERT_TRUE(waitUntil([&] {
            return pane->currentDocument() && pane->currentDocument()->loaded()
                   && pane->currentDocument()->pageId() == idAt(path);
        }));
        QApplication::processEvents();
    }

    EditorController& text() { return *qobject_cast<PageDocument*>(pane->currentDocument())->controller(); }
    QString status(const char* key) const { return pane->findChild<ElidedLabel*>(QLatin1String(key))->text(); }
};

TEST_F(PaneFixture, SelectingAPageOpensItInTheSourceEditorAndTypingSaves)
{
    EXPECT_TRUE(pane->findChild<QLabel*>(QStringLiteral("editorPlaceholder"))->isVisibleTo(pane));
    controller->setMode(ViewMode::source);
    show(QStringLiteral("a.md"));
    ASSERT_NE(pane->sourceEditor(), nullptr);
    EXPECT_NE(pane->findChild<FormatToolbar*>(), nullptr);
    EXPECT_EQ(pane->tagBar(), nullptr);   // Markdown pages keep their tags in the text
    EXPECT_EQ(status("saveState"), QStringLiteral("Saved"));
    EXPECT_EQ(status("cursorPos"), QStringLiteral("Ln 1, Col 1"));
    EXPECT_EQ(pane->statusBar()->countLabel()->text(), QStringLiteral("11 characters"));

    text().codeController().setSelection(kit::codeedit::TextSelection::collapsed(2, 0));
    text().insertText(QStringLiteral("Hi "));
    QApplication::processEvents();
    EXPECT_EQ(status("saveState"), QStringLiteral("Unsaved"));
    EXPECT_EQ(status("cursorPos"), QStringLiteral("Ln 3, Col 4"));
    scheduler.advanceBy(600);
    QApplication::processEvents();
    EXPECT_EQ(readFile(file(QStringLiteral("a.md"))), "# A\n\nHi See [[b]].\n");
    EXPECT_EQ(status("saveState"), QStringLiteral("Saved"));

    // The flush hook writes pending edits at once.
    text().insertText(QStringLiteral("!"));
    ASSERT_TRUE(controller->flushEditor());
    controller->flushEditor()();
    EXPECT_EQ(readFile(file(QStringLiteral("a.md"))), "# A\n\nHi !See [[b]].\n");

    // The backlinks of the page arrive under the editor.
    show(QStringLiteral("b.md"));
    ASSERT_NE(pane->backlinksBar(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return pane->backlinksBar()->backlinks().has_value(); }));
    EXPECT_NE(pane->findChild<QWidget*>(QStringLiteral("backlink:a.md")), nullptr);
}

TEST_F(PaneFixture, EditorAreaByFormatAndLock)
{
    struct Case {
        const char* path;
        bool markdownToolbar;
        bool plainToolbar;
        bool tagBar;
        bool convert;
        bool wrapButton;
    };
    const QList<Case> cases = {
        {"a.md", true, false, false, false, false},
        {"notes.txt", false, true, true, true, false},
        {"data.json", false, true, true, false, true},
    };
    controller->setMode(ViewMode::source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        show(QString::fromLatin1(c.path));
        EXPECT_EQ(pane->findChild<FormatToolbar*>() != nullptr, c.markdownToolbar);
        auto* plain = pane->findChild<PlainToolbar*>();
        EXPECT_EQ(plain != nullptr, c.plainToolbar);
        EXPECT_EQ(pane->tagBar() != nullptr, c.tagBar);
        if (plain) {
            EXPECT_EQ(plain->convertItem() != nullptr, c.convert);
            EXPECT_EQ(plain->button(QStringLiteral("wrap")) != nullptr, c.wrapButton);
        }
        EXPECT_FALSE(pane->sourceEditor()->config().readOnly);
    }

    // The lock: no toolbars, a read-only editor and tag bar, "Read-only".
    controller->toggleLock();
    ASSERT_TRUE(waitUntil([&] { return pane->sourceEditor() && pane->sourceEditor()->config().readOnly; }));
    EXPECT_EQ(pane->findChild<PlainToolbar*>(), nullptr);
    ASSERT_NE(pane->tagBar(), nullptr);
    EXPECT_FALSE(pane->tagBar()->isVisibleTo(pane));   // no tags and nothing to add
    EXPECT_EQ(status("saveState"), QStringLiteral("Read-only"));
    EXPECT_FALSE(pane->undoAcross());
    controller->toggleLock();
}

TEST_F(PaneFixture, ProblemsShowTheirNotice)
{
    writeFile(file(QStringLiteral("latin.txt")), "caf\xe9\n");
    kit::waitFor(controller->afterImport(QString()));
    settle();
    show(QStringLiteral("latin.txt"));
    EXPECT_TRUE(pane->notice()->isVisibleTo(pane));
    EXPECT_EQ(pane->notice()->text(), QStringLiteral("This file is not UTF-8 encoded. It can be viewed but not edited."));
    EXPECT_TRUE(pane->sourceEditor()->config().readOnly);

    // Unsaved edits meet another program's change: the conflict notice.
    show(QStringLiteral("b.md"));
    EXPECT_FALSE(pane->notice()->isVisibleTo(pane));
    text().insertText(QStringLiteral("x"));
    writeFile(file(QStringLiteral("b.md")), "Changed elsewhere\n");
    ASSERT_TRUE(waitUntil([&] { return pane->currentDocument()->problem() == DocProblem::externalConflict; }));
    EXPECT_EQ(pane->notice()->text(),
              QStringLiteral("The file was changed by another app. If you keep editing, your version here will overwrite it."));
}

// A session that ends (Close Library, another library opened) ends the editing first, while it still lives:
// pending edits reach the file and a held conflict leaves the other program's version with the unsaved text
// in a recovery copy, as a page switch does.
TEST_F(PaneFixture, EndingTheSessionWritesPendingEditsOrSetsAHeldConflictAside)
{
    controller->setMode(ViewMode::source);
    show(QStringLiteral("a.md"));
    const QString pagePath = file(QStringLiteral("a.md"));
    text().insertText(QStringLiteral("Typed "));
    kit::waitFor(controller->closeLibrary());
    EXPECT_EQ(readFile(pagePath), "Typed # A\n\nSee [[b]].\n");
    EXPECT_EQ(pane->currentDocument(), nullptr);

    openWith(QStringLiteral("Lib"));
    show(QStringLiteral("b.md"));
    const QString otherPath = file(QStringLiteral("b.md"));
    text().insertText(QStringLiteral("mine "));
    writeFile(otherPath, "Changed elsewhere\n");
    ASSERT_TRUE(waitUntil([&] { return pane->currentDocument()->problem() == DocProblem::externalConflict; }));
    openWith(QStringLiteral("Other"));
    EXPECT_EQ(readFile(otherPath), "Changed elsewhere\n");
    const QFileInfoList copies = QDir(appData.path() + QStringLiteral("/recovery")).entryInfoList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(copies.first().filePath()), "mine Bee\n");
    // Told in the next library's window, which outlives the pane that held the page.
    const L& en = L::forLanguage(QStringLiteral("en"));
    EXPECT_EQ(describeFailure(controller->error(), en), en.conflictKeptIn(copies.first().filePath()));
}

// A library whose parent folder is renamed while a page has unsaved edits: the save makes no folder at the old
// place (the text would be in a stray copy, reported as saved), the library closes as gone, and the text is in
// a recovery copy that the controller's last error names.
TEST_F(PaneFixture, ALibraryMovedAwayDuringAnEditGetsNoStrayCopyAndTheTextIsKept)
{
    openWith(QStringLiteral("shelf/Moved"), {{QStringLiteral("notes/a.md"), "Alpha\n"}});
    controller->setMode(ViewMode::source);
    show(QStringLiteral("notes/a.md"));
    const QString oldRoot = root();
    text().insertText(QStringLiteral("typed "));
    ASSERT_TRUE(QDir(libraries.path()).rename(QStringLiteral("shelf"), QStringLiteral("renamed")));
    scheduler.advanceBy(600);
    ASSERT_TRUE(waitUntil([&] { return controller->session() == nullptr; })) << errorText().toStdString();

    EXPECT_FALSE(QFileInfo::exists(oldRoot)) << "a folder was made at the library's old place";
    EXPECT_EQ(readFile(libraries.path() + QStringLiteral("/renamed/Moved/notes/a.md")), "Alpha\n");
    const QFileInfoList copies = QDir(appData.path() + QStringLiteral("/recovery")).entryInfoList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(copies.first().filePath()), "typed Alpha\n");
    const L& en = L::forLanguage(QStringLiteral("en"));
    EXPECT_EQ(describeFailure(controller->error(), en),
              en.libraryGone(QStringLiteral("Moved"), oldRoot) + QLatin1Char('\n') + en.unsavedKeptIn(copies.first().filePath()));
}

// Moving the open page, or its folder, to the trash within the autosave delay takes the last words with it.
TEST_F(PaneFixture, TheTrashRightAfterTypingTakesThePageWithItsLastWords)
{
    controller->setMode(ViewMode::source);
    show(QStringLiteral("b.md"));
    text().insertText(QStringLiteral("last words "));
    ASSERT_TRUE(kit::waitFor(controller->deletePage(idAt(QStringLiteral("b.md"))))) << errorText().toStdString();
    settle();
    ASSERT_EQ(controller->trashItems().size(), 1);
    ASSERT_TRUE(kit::waitFor(controller->restoreFromTrash(controller->trashItems()[0])));
    EXPECT_EQ(readFile(file(QStringLiteral("b.md"))), "last words Bee\n");

    openWith(QStringLiteral("Folders"), {{QStringLiteral("f/c.md"), "Sea\n"}});
    controller->setMode(ViewMode::source);
    show(QStringLiteral("f/c.md"));
    text().insertText(QStringLiteral("more "));
    ASSERT_TRUE(kit::waitFor(controller->deleteFolder(QStringLiteral("f")))) << errorText().toStdString();
    settle();
    ASSERT_EQ(controller->trashItems().size(), 1);
    ASSERT_TRUE(kit::waitFor(controller->restoreFromTrash(controller->trashItems()[0])));
    EXPECT_EQ(readFile(file(QStringLiteral("f/c.md"))), "more Sea\n");
    EXPECT_FALSE(QDir(appData.path() + QStringLiteral("/recovery")).exists());
}

TEST_F(PaneFixture, AJumpSelectsItsMatchOnlyInItsPage)
{
    controller->setMode(ViewMode::source);
    show(QStringLiteral("b.md"));
    controller->revealPage(idAt(QStringLiteral("a.md")), PageJump{idAt(QStringLiteral("a.md")), 2, 4, 5, QStringLiteral("[[b]]"), 0});
    ASSERT_TRUE(waitUntil([&] { return pane->currentDocument()->pageId() == idAt(QStringLiteral("a.md")) && !controller->jump(); }));
    const auto selection = text().value().selection;
    EXPECT_EQ(selection.start(), (kit::codeedit::TextPosition{2, 4}));
    EXPECT_EQ(selection.end(), (kit::codeedit::TextPosition{2, 9}));
}

// From the editor of a 1280 px window (776 px beside the sidebar and the list) down to that of the smallest
// window (332 px) and below, with the longest find hint showing, every text of the status bar shows whole
// or not at all: the hint gives way first, then the format's name, the caret's position and the character
// count; the save state always stays.
TEST_F(PaneFixture, TheStatusBarShowsItsTextsWholeOrNotAtAll)
{
    controller->setMode(ViewMode::source);
    show(QStringLiteral("a.md"));
    for (const int width : {776, 560, 332, 240, 150}) {
        window.get()->resize(width, 500);
        FindTarget* find = pane->findTarget();
        ASSERT_TRUE(find);
        find->activate();
        find->input().setText(QStringLiteral("See"));
        QApplication::processEvents();
        EditorStatusBar* bar = pane->statusBar();
        ASSERT_FALSE(bar->hintLabel()->text().isEmpty());
        for (ElidedLabel* label : {bar->formatLabel(), bar->countLabel(), bar->cursorLabel(), bar->hintLabel(), bar->saveLabel()}) {
            if (label->isVisible()) {
                EXPECT_FALSE(label->isElided()) << width << ": " << label->text().toStdString();
            }
        }
        EXPECT_TRUE(bar->saveLabel()->isVisible()) << width;
        const QList<ElidedLabel*> givingWay = {bar->hintLabel(), bar->formatLabel(), bar->cursorLabel(), bar->countLabel()};
        for (int i = 0; i + 1 < givingWay.size(); ++i) {
            if (givingWay[i]->isVisible()) {
                EXPECT_TRUE(givingWay[i + 1]->isVisible()) << width << ": " << givingWay[i + 1]->text().toStdString();
            }
        }
        if (width == 776) {
            EXPECT_TRUE(bar->hintLabel()->isVisible());
        }
    }
}

// A save that fails names its reason in the window's language, without a type's name, and the reason shows
// whole in an editor of a small window: only the path is cut. The page's 246-byte name leaves no room for the
// temporary file a save writes first, so every save fails.
TEST_F(PaneFixture, AFailedSaveShowsItsReasonWholeInTheWindowsLanguage)
{
    const QString name = QString(246, QLatin1Char('n')) + QStringLiteral(".md");
    kit::waitFor(controller->closeLibrary());
    openWith(QStringLiteral("Long"), {{name, "Text\n"}});
    controller->setMode(ViewMode::source);
    window.get()->resize(560, 500);
    show(name);
    text().insertText(QStringLiteral("More "));
    scheduler.advanceBy(600);
    QApplication::processEvents();
    ASSERT_EQ(pane->currentDocument()->saveState(), SaveState::failed);
    ElidedLabel* save = pane->statusBar()->saveLabel();
    const struct {
        QLocale locale;
        QString reason;
        QString separator;
    } languages[] = {{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Save failed: The file name is too long"), QStringLiteral(": ")},
                     {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("保存失败：文件名太长"), QStringLiteral("：")}};
    for (const auto& language : languages) {
        window.get()->setLocale(language.locale);
        QApplication::processEvents();
        EXPECT_EQ(save->text(), language.reason + language.separator + file(name));
        EXPECT_GE(save->width(), save->fontMetrics().horizontalAdvance(language.reason)) << save->width();
    }
}

TEST_F(PaneFixture, ModeSwitchesKeepOrRebuildTheOtherDocument)
{
    plugFakeRichEditor();
    controller->setMode(ViewMode::edit);
    show(QStringLiteral("a.md"));
    auto* rich = static_cast<FakeRichDoc*>(pane->currentDocument());
    ASSERT_NE(pane->findChild<QLabel*>(QStringLiteral("richArea")), nullptr);
    EXPECT_EQ(richMade, 1);

    // Edit → Source → Edit without typing: the rich document comes back.
    controller->setMode(ViewMode::source);
    ASSERT_TRUE(waitUntil([&] { return pane->sourceEditor() != nullptr; }));
    EXPECT_EQ(pane->previousDocument(), rich);
    ASSERT_TRUE(pane->undoAcross());
    EXPECT_EQ(pane->undoAcross()->label(), QStringLiteral("Undo (back to Edit): edit"));
    controller->setMode(ViewMode::edit);
    ASSERT_TRUE(waitUntil([&] { return pane->currentDocument() == rich; }));
    EXPECT_EQ(richMade, 1);

    // Typing in Source and saving: the rich document no longer matches the file and is made anew.
    controller->setMode(ViewMode::source);
    ASSERT_TRUE(waitUntil([&] { return pane->sourceEditor() != nullptr; }));
    text().insertText(QStringLiteral("x"));
    scheduler.advanceBy(600);
    EXPECT_FALSE(pane->undoAcross());   // something was saved in Source since the switch
    controller->setMode(ViewMode::edit);
    ASSERT_TRUE(waitUntil([&] { return richMade == 2 && pane->currentDocument() != rich; }));
    EXPECT_EQ(richDisposals.size(), 1);

    // Undo across: from Source back to the rich document, which undoes its last step.
    auto* second = static_cast<FakeRichDoc*>(pane->currentDocument());
    controller->setMode(ViewMode::source);
    ASSERT_TRUE(waitUntil([&] { return pane->sourceEditor() != nullptr; }));
    ASSERT_TRUE(pane->undoAcross());
    pane->undoAcross()->action();
    ASSERT_TRUE(waitUntil([&] { return pane->currentDocument() == second; }));
    EXPECT_EQ(controller->mode(), ViewMode::edit);
    EXPECT_EQ(second->undos, 1);

    // Another page disposes both documents.
    QPointer<EditingDoc> source(pane->previousDocument());
    show(QStringLiteral("b.md"));
    EXPECT_EQ(richDisposals.size(), 2);
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(pane->previousDocument(), nullptr);
}

// The undo across comes with a switch, goes with the first save after it and comes back with an edit (the
// page differs from the file again): the editors and their toolbar learn it in place. Built anew, they would
// leave a menu or popup open meanwhile, and the find box that had just taken the keys, without a place to
// give the keys back to; and the editor that took the key would be destroyed inside its own handler.
TEST_F(PaneFixture, TheUndoAcrossComesAndGoesWithoutBuildingTheEditorsAnew)
{
    plugFakeRichEditor();
    controller->setMode(ViewMode::edit);
    show(QStringLiteral("a.md"));
    controller->setMode(ViewMode::source);
    ASSERT_TRUE(waitUntil([&] { return pane->sourceEditor() != nullptr; }));
    QPointer<kit::codeedit::CodeEditor> editor(pane->sourceEditor()->codeEditor());
    ASSERT_TRUE(pane->sourceEditor()->config().undoAcross);

    text().insertText(QStringLiteral("x"));
    scheduler.advanceBy(600);
    QApplication::processEvents();
    ASSERT_FALSE(pane->undoAcross());
    EXPECT_FALSE(pane->sourceEditor()->config().undoAcross);

    QTest::keyClick(editor.data(), Qt::Key_Y);
    QApplication::processEvents();
    ASSERT_TRUE(pane->undoAcross());
    EXPECT_TRUE(pane->sourceEditor()->config().undoAcross);
    EXPECT_EQ(pane->sourceEditor()->codeEditor(), editor.data());
    EXPECT_TRUE(text().text().startsWith(QStringLiteral("xy")));
}

} // namespace
} // namespace velumo
