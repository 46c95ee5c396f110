#include "ui/editor/page_document.h"

#include "kit/async/manual_scheduler.h"
#include "kit/async/wait_for.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "library/library_editor.h"
#include "support/test_files.h"
#include "platform/system_trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;

namespace {

// A library in a temporary folder with its editor, a hand-driven clock and one open page document.
struct DocFixture : ::testing::Test {
    QTemporaryDir dir;
    QTemporaryDir appData;
    QString root;
    std::optional<Library> library;
    SystemTrash systemTrash{nullptr};
    std::unique_ptr<LibraryEditor> editor;
    kit::ManualScheduler scheduler;
    std::unique_ptr<PageDocument> doc;
    int writes = 0;

    // Writes the page files, opens the library and loads the document of `path`.
    void open(const QList<std::pair<QString, QByteArray>>& files, const QString& path)
    {
        for (const auto& [name, bytes] : files)
            writeFile(dir.filePath(name), bytes);
        LibraryStore::create(dir.path(), QStringLiteral("库"));
        library.emplace(Library::open(dir.path()));
        root = library->store().root();
        editor = std::make_unique<LibraryEditor>(*library, systemTrash);
        QObject::connect(editor.get(), &LibraryEditor::event, [this] { ++writes; });
        const auto meta = library->pageByPath(path);
        doc = std::make_unique<PageDocument>(context(), meta ? meta->id() : QStringLiteral("no-such-page"));
        kit::waitFor(doc->load());
    }

    DocContext context()
    {
        DocContext c;
        c.library = &*library;
        c.editor = editor.get();
        c.appDataDir = appData.path();
        c.scheduler = &scheduler;
        c.clock = [] { return Timestamp::fromMillis(1765885576000); }; // 2025-12-16T11:46:16Z
        return c;
    }

    EditorController& text() { return *doc->controller(); }
    // Types at the end of the text, `gap` after the previous keystroke.
    void typeAtEnd(const QString& keys, qint64 gap = 100) { typeAtEndOf(text(), keys, gap); }
    void typeAtEndOf(EditorController& editor, const QString& keys, qint64 gap = 100)
    {
        for (const QChar key : keys) {
            scheduler.advanceBy(gap);
            const int last = editor.codeController().lineCount() - 1;
            editor.codeController().setSelection(
                kit::codeedit::TextSelection::collapsed(last, int(editor.codeController().lines().at(last).size())));
            editor.insertText(QString(key));
        }
    }
    int takeWrites()
    {
        QCoreApplication::processEvents();
        return std::exchange(writes, 0);
    }
    QByteArray onDisk(const QString& path) const { return readFile(root + QLatin1Char('/') + path); }
    // Another program changes the library; the watcher's rescan and the pane's check follow.
    void outside(const std::function<void()>& change)
    {
        change();
        library->refresh();
        kit::waitFor(doc->onLibraryChanged());
    }
};

} // namespace

TEST_F(DocFixture, OneWritePerBurstOfEdits)
{
    open({{"a.md", "Hi\n"}}, "a.md");
    ASSERT_TRUE(doc->loaded());
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_EQ(doc->savedHash(), hashBytes("Hi\n"));
    EXPECT_EQ(doc->charCount(), 2);
    QSignalSpy changed(doc.get(), &EditingDoc::changed);

    typeAtEnd("abc", 500); // each keystroke within 600 ms of the one before
    EXPECT_EQ(doc->saveState(), SaveState::dirty);
    scheduler.advanceBy(599);
    EXPECT_EQ(takeWrites(), 0);
    scheduler.advanceBy(1);
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_EQ(onDisk("a.md"), "Hi\nabc");
    EXPECT_EQ(doc->savedHash(), hashBytes("Hi\nabc"));
    EXPECT_EQ(doc->charCount(), 5);
    EXPECT_GE(changed.count(), 4);

    // Undoing back to the written text before the autosave is no edit: still dirty, and the timer writes
    // the unchanged text once more.
    typeAtEnd("d");
    doc->undo();
    EXPECT_EQ(doc->saveState(), SaveState::dirty);
    scheduler.advanceBy(600);
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_EQ(onDisk("a.md"), "Hi\nabc");

    // A selection change is no edit.
    text().codeController().setSelection(kit::codeedit::TextSelection::collapsed(0, 0));
    scheduler.advanceBy(1000);
    EXPECT_EQ(takeWrites(), 0);
}

TEST_F(DocFixture, ByteOrderMarkAndLineBreaksKeptOnSave)
{
    struct Case {
        QByteArray file;
        QByteArray saved; // after typing "x" at the end
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF# T\r\nbody", "\xEF\xBB\xBF# T\r\nbodyx"},
        {"a\nb\r\nc", "a\r\nb\r\ncx"}, // one CRLF makes every line break CRLF
        {"a\nb", "a\nbx"},
        {"\xEF\xBB\xBF", "\xEF\xBB\xBFx"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("p%1.md").arg(n++);
        if (!library) {
            QList<std::pair<QString, QByteArray>> files;
            int m = 0;
            for (const Case& each : cases)
                files.append({QStringLiteral("p%1.md").arg(m++), each.file});
            open(files, name);
        } else {
            doc->dispose();
            doc = std::make_unique<PageDocument>(context(), library->pageByPath(name)->id());
            kit::waitFor(doc->load());
        }
        EXPECT_EQ(doc->problem(), DocProblem::none) << qPrintable(name);
        typeAtEnd("x");
        doc->save();
        EXPECT_EQ(onDisk(name), c.saved) << qPrintable(name);
        EXPECT_EQ(doc->savedHash(), hashBytes(c.saved));
    }
}

TEST_F(DocFixture, LineBreakOfTheFirstLoadSurvivesReloads)
{
    open({{"a.md", "one\r\ntwo"}}, "a.md");
    outside([&] { writeFile(root + "/a.md", "three\nfour"); });
    EXPECT_EQ(text().text(), "three\r\nfour");
    typeAtEnd("!");
    doc->save();
    EXPECT_EQ(onDisk("a.md"), "three\r\nfour!");
}

TEST_F(DocFixture, InvalidUtf8IsReadOnlyAndNeverWritten)
{
    open({{"a.md", "\xEF\xBB"}}, "a.md");
    EXPECT_EQ(doc->problem(), DocProblem::notUtf8);
    EXPECT_TRUE(doc->readOnly());
    EXPECT_EQ(text().text(), kit::decodeUtf8Lenient("\xEF\xBB"));
    typeAtEnd("x");
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    doc->save();
    scheduler.advanceBy(1000);
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_EQ(onDisk("a.md"), "\xEF\xBB");

    // A valid version from another program clears the problem.
    outside([&] { writeFile(root + "/a.md", "fine"); });
    EXPECT_EQ(doc->problem(), DocProblem::none);
    EXPECT_FALSE(doc->readOnly());
    EXPECT_EQ(text().text(), "fine");
}

TEST_F(DocFixture, OutsideChangeReloadsASavedPageSilently)
{
    open({{"a.md", "mine"}}, "a.md");
    typeAtEnd("!");
    doc->save();
    ASSERT_TRUE(doc->canUndo());
    outside([&] { writeFile(root + "/a.md", "theirs"); });
    EXPECT_EQ(text().text(), "theirs");
    EXPECT_EQ(doc->problem(), DocProblem::none);
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_EQ(doc->savedHash(), hashBytes("theirs"));

    // The document's own write is no outside change.
    typeAtEnd("?");
    doc->save();
    outside([] {});
    EXPECT_EQ(text().text(), "theirs?");
    EXPECT_TRUE(doc->canUndo());
}

// Another program changes the saved page: the caret stays with the text around it ("‸" in the page), so that
// the keys typed next go on where the writer was typing.
TEST_F(DocFixture, AnOutsideChangeKeepsTheCaretWithItsText)
{
    const struct {
        const char* page;
        const char* changed;
        const char* keys;
        const char* saved;
    } cases[] = {
        // A line changed below, or above, the caret's line: line and column kept.
        {"line one\nline two\nline threeA‸\n", "line one\nline two\nline threeA\nline four\n", "B",
         "line one\nline two\nline threeAB\nline four\n"},
        {"line one\nline two\nline threeA‸\n", "line ONE\nline two\nline threeA\n", "B", "line ONE\nline two\nline threeAB\n"},
        // Lines added or removed above: the caret moves with its line.
        {"# Alpha\n\nStart. w1‸\n", "Outside.\n\n# Alpha\n\nStart. w1\n", " w2", "Outside.\n\n# Alpha\n\nStart. w1 w2\n"},
        {"Outside.\n\n# Alpha\n\nSta‸rt.\n", "# Alpha\n\nStart.\n", "X", "# Alpha\n\nStaXrt.\n"},
        {"one\r\ntw‸o\r\n", "zero\r\none\r\ntwo\r\n", "X", "zero\r\none\r\ntwXo\r\n"},
        // The caret's own words changed: at the end of what took their place.
        {"para on‸e\n", "para x\n", "!", "para x!\n"},
    };
    QList<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < int(std::size(cases)); ++i)
        files.append({QStringLiteral("c%1.md").arg(i), QString::fromUtf8(cases[i].page).remove(QChar(0x2038)).toUtf8()});
    open(files, QStringLiteral("c0.md"));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.page);
        const QString path = QStringLiteral("c%1.md").arg(i);
        doc = std::make_unique<PageDocument>(context(), library->pageByPath(path)->id());
        kit::waitFor(doc->load());
        const QString page = QString::fromUtf8(c.page).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QString before = page.left(page.indexOf(QChar(0x2038)));
        const int line = int(before.count(QLatin1Char('\n')));
        const int column = int(before.size() - before.lastIndexOf(QLatin1Char('\n')) - 1);
        text().codeController().setSelection(kit::codeedit::TextSelection::collapsed(line, column));
        outside([&] { writeFile(root + QLatin1Char('/') + path, c.changed); });
        ASSERT_EQ(text().text().toUtf8(), QByteArray(c.changed));
        text().insertText(QString::fromUtf8(c.keys));
        doc->save();
        EXPECT_EQ(onDisk(path), QByteArray(c.saved));
    }
}

TEST_F(DocFixture, OutsideChangeMeetingUnsavedEditsIsAConflictUntilTheNextEdit)
{
    open({{"a.md", "mine"}}, "a.md");
    typeAtEnd("!");
    outside([&] { writeFile(root + "/a.md", "theirs"); });
    EXPECT_EQ(doc->problem(), DocProblem::externalConflict);
    EXPECT_EQ(doc->saveState(), SaveState::dirty);
    EXPECT_EQ(text().text(), "mine!");

    // The pending autosave is stopped: the other program's version stays until the user acts.
    scheduler.advanceBy(5000);
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_EQ(onDisk("a.md"), "theirs");

    typeAtEnd("?");
    scheduler.advanceBy(600);
    EXPECT_EQ(takeWrites(), 1);
    EXPECT_EQ(onDisk("a.md"), "mine!?");
    EXPECT_EQ(doc->problem(), DocProblem::none);
    EXPECT_EQ(doc->saveState(), SaveState::saved);
}

TEST_F(DocFixture, ClosingInConflictKeepsTheOtherVersionAndARecoveryCopy)
{
    open({{"a.md", "original\n"}}, "a.md");
    typeAtEnd("!");
    outside([&] { writeFile(root + "/a.md", "written by another program\n"); });
    QSignalSpy setAside(doc.get(), &EditingDoc::conflictSetAside);
    QSignalSpy failed(doc.get(), &EditingDoc::finalSaveFailed);
    scheduler.advanceBy(2000);
    // The pane saves before it switches to another page, then disposes the document.
    doc->save();
    EXPECT_EQ(doc->saveState(), SaveState::dirty);
    doc->dispose();
    EXPECT_EQ(takeWrites(), 0);
    EXPECT_EQ(onDisk("a.md"), "written by another program\n");
    EXPECT_EQ(failed.count(), 0);
    ASSERT_EQ(setAside.count(), 1);
    const QString copy = setAside.at(0).at(0).toString();
    EXPECT_EQ(copy, appData.path() + "/recovery/" + doc->pageId() + "-20251216T114616Z.md");
    EXPECT_EQ(readFile(copy), "original\n!");
}

TEST_F(DocFixture, AnEditAfterTheConflictNoticeIsSavedOnClose)
{
    open({{"a.md", "mine"}}, "a.md");
    typeAtEnd("!");
    outside([&] { writeFile(root + "/a.md", "theirs"); });
    typeAtEnd("?");
    QSignalSpy setAside(doc.get(), &EditingDoc::conflictSetAside);
    doc->dispose();
    EXPECT_EQ(onDisk("a.md"), "mine!?");
    EXPECT_EQ(setAside.count(), 0);
    EXPECT_FALSE(QDir(appData.path() + "/recovery").exists());
}

// Two programs, each with its own view of the library (two accounts, or two computers on a shared folder),
// show one page; each types a word and both autosaves land within the same moment, before either watcher saw
// the other's write. The later save finds the file changed and keeps its text: every word ends in the file or
// in a named recovery copy.
TEST_F(DocFixture, TwoProgramsSavingOnePageAtOnceLoseNoWord)
{
    open({{"a.md", "start\n"}}, "a.md");
    std::optional<Library> otherLibrary(Library::open(dir.path()));
    LibraryEditor otherEditor(*otherLibrary, systemTrash);
    DocContext otherContext = context();
    otherContext.library = &*otherLibrary;
    otherContext.editor = &otherEditor;
    PageDocument other(otherContext, doc->pageId());
    kit::waitFor(other.load());
    QSignalSpy setAside(&other, &EditingDoc::conflictSetAside);

    typeAtEnd("mine", 0);
    typeAtEndOf(*other.controller(), "theirs", 0);
    scheduler.advanceBy(600); // both autosaves: this document's first
    EXPECT_EQ(onDisk("a.md"), "start\nmine");
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_EQ(other.problem(), DocProblem::externalConflict);
    EXPECT_EQ(other.saveState(), SaveState::dirty);
    EXPECT_EQ(other.controller()->text(), "start\ntheirs");

    // Its watcher hears of the write later: nothing new, the conflict stays held.
    otherLibrary->refresh();
    kit::waitFor(other.onLibraryChanged());
    scheduler.advanceBy(5000);
    EXPECT_EQ(onDisk("a.md"), "start\nmine");
    other.dispose();
    ASSERT_EQ(setAside.count(), 1);
    EXPECT_EQ(readFile(setAside.at(0).at(0).toString()), "start\ntheirs");
}

TEST_F(DocFixture, AnEditAfterTheNoticeReplacesTheVersionItWasToldOf)
{
    open({{"a.md", "start"}}, "a.md");
    typeAtEnd("!");
    // Written by another program a moment before the autosave, unseen by the library yet.
    writeFile(root + "/a.md", "theirs");
    scheduler.advanceBy(600);
    EXPECT_EQ(doc->problem(), DocProblem::externalConflict);
    EXPECT_EQ(onDisk("a.md"), "theirs");

    typeAtEnd("?");
    scheduler.advanceBy(600);
    EXPECT_EQ(onDisk("a.md"), "start!?");
    EXPECT_EQ(doc->problem(), DocProblem::none);
    EXPECT_EQ(doc->saveState(), SaveState::saved);

    // Changed once more before the next save: that version is new again.
    typeAtEnd("#");
    writeFile(root + "/a.md", "theirs again");
    doc->save();
    EXPECT_EQ(doc->problem(), DocProblem::externalConflict);
    EXPECT_EQ(onDisk("a.md"), "theirs again");
}

TEST_F(DocFixture, APageFileDeletedJustBeforeTheSaveIsNotMadeAgain)
{
    open({{"sub/a.md", "text"}}, "sub/a.md");
    typeAtEnd("!");
    QDir(root + "/sub").removeRecursively();
    scheduler.advanceBy(600);
    EXPECT_FALSE(QFileInfo::exists(root + "/sub"));
    EXPECT_EQ(doc->problem(), DocProblem::externalConflict);
    EXPECT_EQ(text().text(), "text!");
    QSignalSpy setAside(doc.get(), &EditingDoc::conflictSetAside);
    doc->dispose();
    ASSERT_EQ(setAside.count(), 1);
    EXPECT_EQ(readFile(setAside.at(0).at(0).toString()), "text!");
}

TEST_F(DocFixture, MissingPageAndItsReturn)
{
    open({{"a.md", "text"}}, "a.md");
    typeAtEnd("!");
    const QByteArray kept = onDisk("a.md");
    outside([&] { QFile::remove(root + "/a.md"); });
    EXPECT_EQ(doc->problem(), DocProblem::missing);
    EXPECT_TRUE(doc->readOnly());
    EXPECT_TRUE(doc->missingCopy());

    doc->save();
    EXPECT_EQ(doc->saveState(), SaveState::failed);
    EXPECT_FALSE(doc->saveFailure());
    EXPECT_EQ(takeWrites(), 0);

    outside([&] { writeFile(root + "/a.md", kept); });
    EXPECT_EQ(doc->problem(), DocProblem::none);
    EXPECT_EQ(text().text(), "text!");
    typeAtEnd("?");
    doc->save();
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_EQ(onDisk("a.md"), "text!?");
    EXPECT_EQ(doc->missingCopy(), std::nullopt);
}

// Another program deletes the page while typed words wait for the autosave: they go to a recovery copy at
// once, which the pane names, and closing the page names that copy again instead of writing a second one.
TEST_F(DocFixture, APageDeletedUnderPendingWordsIsCopiedAtOnce)
{
    open({{"a.md", "text"}}, "a.md");
    typeAtEnd("!");
    QSignalSpy failed(doc.get(), &EditingDoc::finalSaveFailed);
    outside([&] { QFile::remove(root + "/a.md"); });
    EXPECT_EQ(doc->problem(), DocProblem::missing);
    ASSERT_TRUE(doc->missingCopy());
    const QString copy = *doc->missingCopy();
    EXPECT_EQ(copy, appData.path() + "/recovery/" + doc->pageId() + "-20251216T114616Z.md");
    EXPECT_EQ(readFile(copy), "text!");
    EXPECT_EQ(failed.count(), 0);

    doc->dispose();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), copy);
    EXPECT_EQ(QDir(appData.path() + "/recovery").entryList(QDir::Files).size(), 1);
}

TEST_F(DocFixture, UnknownPageLoadsAsMissing)
{
    open({{"a.md", "text"}}, "b.md");
    EXPECT_TRUE(doc->loaded());
    EXPECT_EQ(doc->problem(), DocProblem::missing);
    EXPECT_EQ(doc->controller(), nullptr);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_EQ(doc->undoChange(), std::nullopt);
    doc->save();
    EXPECT_EQ(doc->saveState(), SaveState::saved);
}

TEST_F(DocFixture, RenamedPageIsSavedAtItsNewPath)
{
    open({{"a.md", "text"}}, "a.md");
    editor->renamePage(doc->pageId(), QStringLiteral("b"));
    typeAtEnd("!");
    scheduler.advanceBy(600);
    EXPECT_EQ(onDisk("b.md"), "text!");
}

TEST_F(DocFixture, FailedWriteBecomesAStateAndTheNextEditRetries)
{
    open({{"sub/a.md", "text"}}, "sub/a.md");
    // The folder is replaced by a file, so the page file cannot be written.
    QDir(root + "/sub").removeRecursively();
    writeFile(root + "/sub", "in the way");
    typeAtEnd("!");
    scheduler.advanceBy(600);
    EXPECT_EQ(doc->saveState(), SaveState::failed);
    ASSERT_TRUE(doc->saveFailure());
    EXPECT_THROW(std::rethrow_exception(doc->saveFailure()), kit::FileSystemException);
    EXPECT_EQ(text().text(), "text!");

    // The folder comes back with the page as it was: the next edit's save goes through.
    QFile::remove(root + "/sub");
    writeFile(root + "/sub/a.md", "text");
    typeAtEnd("?");
    EXPECT_EQ(doc->saveState(), SaveState::dirty);
    scheduler.advanceBy(600);
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_FALSE(doc->saveFailure());
    EXPECT_EQ(onDisk("sub/a.md"), "text!?");
}

TEST_F(DocFixture, FailedFinalSaveKeepsARecoveryCopy)
{
    open({{"sub/a.md", "\xEF\xBB\xBFtext"}}, "sub/a.md");
    QDir(root + "/sub").removeRecursively();
    writeFile(root + "/sub", "in the way");
    typeAtEnd("!");
    QSignalSpy failed(doc.get(), &EditingDoc::finalSaveFailed);
    QSignalSpy changed(doc.get(), &EditingDoc::changed);
    doc->dispose();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(doc->controller(), nullptr);
    ASSERT_EQ(failed.count(), 1);
    const QString copy = failed.at(0).at(0).toString();
    EXPECT_EQ(copy, appData.path() + "/recovery/" + doc->pageId() + "-20251216T114616Z.md");
    EXPECT_EQ(readFile(copy), "\xEF\xBB\xBFtext!");
    EXPECT_TRUE(failed.at(0).at(1).toString().startsWith("FileSystemException: "));
}

TEST_F(DocFixture, PageGoneAtCloseKeepsARecoveryCopyToo)
{
    open({{"a.md", "text"}}, "a.md");
    typeAtEnd("!");
    QFile::remove(root + "/a.md");
    library->refresh();
    QSignalSpy failed(doc.get(), &EditingDoc::finalSaveFailed);
    doc.reset(); // destroying an undisposed document disposes it
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(readFile(failed.at(0).at(0).toString()), "text!");
    EXPECT_EQ(failed.at(0).at(1).toString(), "");
}

TEST_F(DocFixture, SavedDocumentClosesWithoutRecoveryCopy)
{
    open({{"a.md", "text"}}, "a.md");
    typeAtEnd("!");
    QSignalSpy failed(doc.get(), &EditingDoc::finalSaveFailed);
    doc->dispose();
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(onDisk("a.md"), "text!");
    EXPECT_FALSE(QDir(appData.path() + "/recovery").exists());
}

TEST_F(DocFixture, EditWhileTheReloadReadsIsAConflict)
{
    open({{"a.md", "mine"}}, "a.md");
    writeFile(root + "/a.md", "theirs");
    library->refresh();
    // Every worker of the pool is held, so the file is still being read when the user types.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int workers = pool->maxThreadCount();
    // Shared, so that a worker still returning from acquire() never touches a destroyed semaphore.
    const auto held = std::make_shared<QSemaphore>();
    const auto released = std::make_shared<QSemaphore>();
    for (int i = 0; i < workers; ++i)
        pool->start([held, released] {
            held->release();
            released->acquire();
        });
    held->acquire(workers);
    QCoro::Task<> check = doc->onLibraryChanged();
    typeAtEnd("!");
    released->release(workers);
    kit::waitFor(std::move(check));
    EXPECT_EQ(text().text(), "mine!");
    EXPECT_EQ(doc->saveState(), SaveState::dirty);
    EXPECT_EQ(doc->problem(), DocProblem::externalConflict);
    EXPECT_TRUE(doc->canUndo());
    scheduler.advanceBy(5000);
    EXPECT_EQ(onDisk("a.md"), "theirs");
}
