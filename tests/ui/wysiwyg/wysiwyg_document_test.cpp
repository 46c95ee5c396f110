/*
 * Follows a page between its file on disk and the rich-text state being edited. The fixture writes
 * files into a temporary folder, opens a library over them and loads a document; tests then change
 * it through transactions on the state or calls on the document. Autosave waits on a manual clock,
 * so a test decides when it fires and then compares the bytes in the file. Order matters: make
 * comes first, and the load has to finish before the state is read or changed.
 */
#include "ui/wysiwyg/wysiwyg_document.h"

#include "kit/async/manual_scheduler.h"
#include "kit/async/wait_for.h"
#include "library/library_editor.h"
#include "markdown/front_matter.h"
#include "markdown/tags.h"
#include "platform/system_trash.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;
namespace rt = velumo::kit::richtext;

namespace {

// Members are destroyed in reverse order, so the document goes before the clock, editor and
// library its context points to, and the folder goes last.
struct WysiwygDocFixture : ::testing::Test {
    std::optional<QTemporaryDir> dir;
    QTemporaryDir appData;
    std::optional<Library> library;
    SystemTrash systemTrash{nullptr};
    std::unique_ptr<LibraryEditor> editor;
    kit::ManualScheduler scheduler;
    std::unique_ptr<WysiwygDocument> doc;

    // Writes the files into a new library and makes (without loading) the document of `path`.
    void make(const QList<std::pair<QString, QByteArray>>& files, const QString& path)
    {
        // The old document's context points to the old editor and library, so the document and
        // then the editor are let go before the library is replaced.
        if (doc)
            doc->dispose();
        doc.reset();
        editor.reset();
        // Replacing the QTemporaryDir deletes the former folder with its files, so no page of an
        // earlier case is left for the next one.
        dir.emplace();
        for (const auto& [name, bytes] : files)
            writeFile(dir->filePath(name), bytes);
        LibraryStore::create(dir->path(), QStringLiteral("lib"));
        library.emplace(Library::open(dir->path()));
        editor = std::make_unique<LibraryEditor>(*library, systemTrash);
        DocContext context;
        context.library = &*library;
        context.editor = editor.get();
        context.appDataDir = appData.path();
        context.scheduler = &scheduler;
        const auto meta = library->pageByPath(path);
        doc = std::make_unique<WysiwygDocument>(context, meta ? meta->id() : QStringLiteral("none"));
    }
    void open(const QList<std::pair<QString, QByteArray>>& files, const QString& path)
    {
        // Tests that must act between making and loading, such as locking the page first, call
        // make and load themselves.
        make(files, path);
        kit::waitFor(doc->load());
    }
    QByteArray onDisk(const QString& path) const { return readFile(dir->filePath(path)); }
    // Needs a load that made a state: a document closed while loading has none, and the pointer is
    // then null.
    rt::EditorState& state() { return *doc->state(); }
    const rt::Node& block(int index) { return *state().document().blocks().at(size_t(index)); }
    void apply(const std::function<void(rt::Transaction&)>& build)
    {
        rt::Transaction transaction = state().transaction();
        build(transaction);
        state().apply(transaction);
    }
};

} // namespace

// The blocks beside the edited one hold double spaces, a backslash break and mixed line ends,
// which writing the whole page anew could change. The expected bytes differ from the file by the
// typed x alone; a leading byte-order mark stays too.
TEST_F(WysiwygDocFixture, AnEditRewritesOnlyItsBlockKeepingMarkAndLineBreaks)
{
    struct Case {
        QByteArray file;
        QByteArray saved; // after typing "x" at the end of the last paragraph
    };
    const Case cases[] = {
        {"# T\n\n*keep*  me \\\nas is\n\npara\n", "# T\n\n*keep*  me \\\nas is\n\nparax\n"},
        {"# T\r\n\r\n*keep*  me\r\n\r\npara\r\n", "# T\r\n\r\n*keep*  me\r\n\r\nparax\r\n"},
        // Line ends mixed: each line keeps its own.
        {"# T\n\n*keep*  me\r\n\r\npara", "# T\n\n*keep*  me\r\n\r\nparax"},
        {"a line\r\nb line\nc line\n\nnext para\n", "a line\r\nb line\nc line\n\nnext parax\n"},
        {"\xEF\xBB\xBF# T\n\n*keep*  me\n\npara\n", "\xEF\xBB\xBF# T\n\n*keep*  me\n\nparax\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        open({{"a.md", c.file}}, "a.md");
        ASSERT_TRUE(doc->state());
        // Looked up, since the case that starts with "a line" has two blocks and the others have
        // three.
        const int last = int(state().document().blocks().size()) - 1;
        apply([&](rt::Transaction& t) { t.insertText({last}, block(last).delta().length(), QStringLiteral("x")); });
        EXPECT_EQ(doc->saveState(), SaveState::dirty);
        // The page stays dirty until the clock moves. The autosave is done when advanceBy returns,
        // so the file can be read right away.
        scheduler.advanceBy(600);
        EXPECT_EQ(doc->saveState(), SaveState::saved);
        EXPECT_EQ(onDisk("a.md"), c.saved);
    }
}

// A save counts characters and finds inline tags only where the text changed: the results must be those of
// the whole page read afresh.
// A new line in a page of mixed line ends takes the end of a neighbour.
TEST_F(WysiwygDocFixture, ANewLineTakesTheEndOfItsNeighbour)
{
    open({{"a.md", "a line\r\nb line\nc line\n\nnext para\r\nlast\r\n"}}, "a.md");
    ASSERT_TRUE(doc->state());
    const int last = int(state().document().blocks().size()) - 1;
    apply([&](rt::Transaction& t) {
        // The insertion further back comes first, so offset 4 is still the end of "next" whatever
        // the second one puts in front of it.
        t.insertText({last}, 4, QStringLiteral(" velumo"));
        t.insertText({last}, 0, QStringLiteral("new\n"));
    });
    scheduler.advanceBy(600);
    EXPECT_EQ(onDisk("a.md"), "a line\r\nb line\nc line\n\nnew\r\nnext velumo para\r\nlast\r\n");
}

// The edits build on one another, so their block indexes hold only in this order: block 2 is the
// code block at first, and once that is deleted the list item takes its index until a paragraph
// goes in at 1. After each save, the document's own count and tags are compared with a fresh
// reading of the file.
TEST_F(WysiwygDocFixture, CountsAndInlineTagsAfterEachSaveAreThoseOfTheWholePage)
{
    const QByteArray page = "---\ntags: [fm]\n---\n# Title #alpha\n\nFirst #beta para\n\n```\n#fenced\n```\n\n"
                            "- item #gamma\n\n\xE4\xB8\xAD\xE6\x96\x87 #\xE6\xA0\x87 text\n\nlast #alpha\n";
    const struct {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"a tag typed at the end of a block",
         [&] { apply([&](rt::Transaction& t) { t.insertText({1}, block(1).delta().length(), QStringLiteral(" #new")); }); }},
        {"a block deleted", [&] { apply([&](rt::Transaction& t) { t.deleteNode({2}); }); }},
        {"a block inserted with a CJK tag",
         [&] {
             apply([&](rt::Transaction& t) {
                 t.insertNode({1}, rt::Node::create(QStringLiteral("paragraph"),
                                                    {{QStringLiteral("delta"),
                                                      rt::Delta(QStringLiteral(u"新的 #标签 段落 #新")).toValue()}}));
             });
         }},
        {"a tag removed from the page", [&] { doc->removeInlineTag(QStringLiteral("alpha")); }},
        {"spaces and text deleted", [&] { apply([&](rt::Transaction& t) { t.deleteText({0}, 0, 3); }); }},
        {"front-matter tags set", [&] { doc->setTags({QStringLiteral("other")}); }},
    };
    // The copy is needed because replace changes the array it is called on, and the plain page is
    // used again for the third form.
    const QByteArray files[] = {page, QByteArray(page).replace("\n", "\r\n"), "\xEF\xBB\xBF" + page};
    for (const QByteArray& file : files) {
        open({{"a.md", file}}, "a.md");
        for (const auto& edit : edits) {
            SCOPED_TRACE(std::string(edit.what) + (file.contains('\r') ? " (CRLF)" : file.startsWith('\xEF') ? " (BOM)" : ""));
            edit.edit();
            doc->save();
            ASSERT_EQ(doc->saveState(), SaveState::saved);
            // CRLF is folded to LF, so a line end counts the same in each form of the page. The
            // count is taken from the whole text, front matter included, the tags from the body
            // alone.
            const QString text = decodePageBytes(onDisk("a.md")).text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_EQ(doc->charCount(), countChars(text));
            EXPECT_EQ(doc->inlineTags(), extractInlineTags(splitFrontmatter(text).body));
        }
        EXPECT_FALSE(doc->inlineTags().contains(QStringLiteral("alpha")));
        EXPECT_TRUE(doc->inlineTags().contains(QStringLiteral(u"标签")));
    }
}

TEST_F(WysiwygDocFixture, ResizingIsNeitherAnEditNorAnUndoStep)
{
    open({{"a.md", "text\n\n![a](p.png)\n"}}, "a.md");
    rt::Transaction resize = state().transaction();
    resize.updateAttributes({1}, {{QStringLiteral("width"), 120.0}, {QStringLiteral("height"), 80.0}});
    EXPECT_TRUE(isLayoutOnly(resize));
    state().apply(resize);
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_FALSE(doc->canUndo());

    // Anything beside a size counts.
    rt::Transaction alt = state().transaction();
    alt.updateAttributes({1}, {{QStringLiteral("width"), 100.0}, {QStringLiteral("alt"), QStringLiteral("b")}});
    EXPECT_FALSE(isLayoutOnly(alt));
    // A transaction without steps is not layout only either, so an empty one does not pass for a
    // resize.
    EXPECT_FALSE(isLayoutOnly(state().transaction()));
}

// Of the five #idea in the page, the three in running text go and the two in code stay. A removed
// tag takes one adjoining space along: "A #idea one" becomes "A one" and "two #idea" becomes
// "two".
TEST_F(WysiwygDocFixture, RemovingAnInlineTagLeavesCodeAndIsOneUndoStep)
{
    const QByteArray page = "#idea one `#idea` two #idea\n\n```\n#idea\n```\n\n- #idea item\n";
    open({{"a.md", page}}, "a.md");
    EXPECT_EQ(doc->inlineTags(), QStringList{QStringLiteral("idea")});
    // Gives the history a step before the removal. The first undo must bring back the tags of both
    // blocks and leave "A " in place; the second takes that away.
    apply([&](rt::Transaction& t) { t.insertText({0}, 0, QStringLiteral("A ")); });
    doc->removeInlineTag(QStringLiteral("idea"));
    EXPECT_TRUE(doc->inlineTags().isEmpty());
    EXPECT_EQ(doc->markdown(), QStringLiteral("A one `#idea` two\n\n```\n#idea\n```\n\n- item\n"));
    doc->undo();
    EXPECT_EQ(doc->markdown(), QStringLiteral("A #idea one `#idea` two #idea\n\n```\n#idea\n```\n\n- #idea item\n"));
    doc->undo();
    EXPECT_EQ(doc->markdown(), QString::fromUtf8(page));
}

// The byte 0xFF cannot occur in UTF-8, so bad.md opens read-only, yet with a state to show. Both
// tag calls then leave the tags, the save state and the history as they were.
TEST_F(WysiwygDocFixture, ReadOnlyPagesTakeNoTagChanges)
{
    open({{"a.md", "x #t\n"}, {"bad.md", "x #t \xff\n"}}, "bad.md");
    EXPECT_TRUE(doc->readOnly());
    EXPECT_FALSE(state().isEditable());
    doc->setTags({QStringLiteral("n")});
    doc->removeInlineTag(QStringLiteral("t"));
    EXPECT_TRUE(doc->tags().isEmpty());
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_FALSE(doc->canUndo());
}

TEST_F(WysiwygDocFixture, TagsReachTheFileWithTheNextSave)
{
    open({{"a.md", "---\ntags: [a]\ntitle: T\n---\nbody\n"}}, "a.md");
    EXPECT_EQ(doc->tags(), QStringList{QStringLiteral("a")});
    // The names are tidied on the way in: a leading # and outer spaces go, and a repeated name
    // keeps its first place, so "#b", " a ", "b" become b, a.
    doc->setTags({QStringLiteral("#b"), QStringLiteral(" a "), QStringLiteral("b")});
    EXPECT_EQ(doc->tags(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(doc->saveState(), SaveState::dirty);
    scheduler.advanceBy(600);
    EXPECT_EQ(onDisk("a.md"), "---\ntags: [b, a]\ntitle: T\n---\nbody\n");
}

TEST_F(WysiwygDocFixture, EmptyPageOpensWithOneParagraphAndTheCaretInIt)
{
    open({{"a.md", ""}}, "a.md");
    ASSERT_EQ(state().document().blocks().size(), 1u);
    EXPECT_EQ(block(0).type(), QStringLiteral("paragraph"));
    // Lets queued events run, as the caret may be placed through the event loop after the load has
    // ended.
    QCoreApplication::processEvents();
    ASSERT_TRUE(state().selection());
    EXPECT_EQ(*state().selection(), rt::Selection::collapsed({{0}, 0}));

    // Locked: no caret.
    make({{"a.md", ""}}, "a.md");
    // The lock has to be set before the load, which then makes a state that is not editable and
    // has no caret; unlocking opens that state for editing.
    doc->setLocked(true);
    kit::waitFor(doc->load());
    QCoreApplication::processEvents();
    EXPECT_FALSE(state().isEditable());
    EXPECT_FALSE(state().selection());
    doc->setLocked(false);
    EXPECT_TRUE(state().isEditable());
}

// Another program changes the page: the reload keeps the caret with the text around it, also when blocks
// are added or removed above it; where its text is gone, at the end of what took its place.
TEST_F(WysiwygDocFixture, AReloadKeepsTheCaretWithItsText)
{
    struct ReloadCase {
        rt::Position caret;
        QByteArray changed;
        rt::Position after;
    };
    // Blocks added above move the path and keep the offset: {1}, 10 becomes {2}, 10. When "first
    // para" turns into "first" and "last one", the caret at 10 goes to {2}, 8, the end of the new
    // text. When the paragraph is gone with nothing in its place, it goes to {0}, 5, the end of
    // "Title".
    const ReloadCase cases[] = {
        {{{1}, 5}, "# Title\n\nfirst para\n\nadded\n", {{1}, 5}},
        {{{1}, 10}, "# New title\n\nfirst para\n", {{1}, 10}},
        {{{1}, 10}, "# Title\n\nfirst\n\nlast one\n", {{2}, 8}},
        {{{1}, 3}, "# Title\n", {{0}, 5}},
        {{{1}, 10}, "Outside first line.\n\n# Title\n\nfirst para\n", {{2}, 10}},
        {{{1}, 5}, "# Title\n\nnew para\n\nfirst para\n", {{2}, 5}},
        {{{1}, 5}, "first para\n", {{0}, 5}},
    };
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE(c.changed.toStdString());
        open({{"a.md", "# Title\n\nfirst para\n"}}, "a.md");
        state().setSelection(rt::Selection::collapsed(c.caret));
        writeFile(dir->filePath("a.md"), c.changed);
        // First the library takes note of the new file, then the document reads it. The caret is
        // compared once the text is known to be the new one.
        library->refresh();
        kit::waitFor(doc->onLibraryChanged());
        ASSERT_EQ(doc->markdown().toUtf8(), c.changed);
        EXPECT_EQ(state().selection(), rt::Selection::collapsed(c.after));
    }
}

// Locked, the page takes no edit: undo does nothing and nothing is written.
TEST_F(WysiwygDocFixture, ALockedPageTakesNoUndoAndWritesNothing)
{
    open({{"a.md", "para\n"}}, "a.md");
    apply([&](rt::Transaction& t) { t.insertText({0}, 4, QStringLiteral("x")); });
    scheduler.advanceBy(600);
    ASSERT_EQ(onDisk("a.md"), "parax\n");
    doc->setLocked(true);
    // The saved edit left a step in the history, so there is something to undo and the lock alone
    // holds it back.
    EXPECT_FALSE(state().undo());
    doc->undo();
    apply([&](rt::Transaction& t) { t.insertText({0}, 0, QStringLiteral("y")); });
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    scheduler.advanceBy(600);
    doc->save();
    EXPECT_EQ(onDisk("a.md"), "parax\n");
}

TEST_F(WysiwygDocFixture, ReplaceAllWritesAtOnceInTheFileLineBreaksAndStartsAFreshHistory)
{
    open({{"a.md", "\xEF\xBB\xBFold\r\n"}}, "a.md");
    apply([&](rt::Transaction& t) { t.insertText({0}, 0, QStringLiteral("x")); });
    ASSERT_TRUE(doc->canUndo());
    // The new text comes with LF ends and no mark, but is written with the CRLF ends and the
    // byte-order mark the file had, without the clock moving. The unsaved x goes with the old
    // text.
    doc->replaceAll(QStringLiteral("# New\n\ntext\n"));
    EXPECT_EQ(onDisk("a.md"), "\xEF\xBB\xBF# New\r\n\r\ntext\r\n");
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_EQ(block(0).type(), QStringLiteral("heading"));
}

// Two programs, each with its own view of the library, show one page in the rich-text editor; each types a
// word and both autosaves land at once, before either watcher saw the other's write: the later save keeps its
// text, which a recovery copy holds when it closes.
TEST_F(WysiwygDocFixture, TwoProgramsSavingOnePageAtOnceLoseNoWord)
{
    open({{"a.md", "para\n"}}, "a.md");
    // A second library over the same folder keeps its own picture of the file, unaware of the
    // first document's write. The clock is shared, so one advance sets off both autosaves.
    std::optional<Library> otherLibrary(Library::open(dir->path()));
    LibraryEditor otherEditor(*otherLibrary, systemTrash);
    DocContext otherContext;
    otherContext.library = &*otherLibrary;
    otherContext.editor = &otherEditor;
    otherContext.appDataDir = appData.path();
    otherContext.scheduler = &scheduler;
    WysiwygDocument other(otherContext, doc->pageId());
    kit::waitFor(other.load());
    QSignalSpy setAside(&other, &EditingDoc::conflictSetAside);

    apply([&](rt::Transaction& t) { t.insertText({0}, 4, QStringLiteral(" mine")); });
    rt::Transaction theirs = other.state()->transaction();
    theirs.insertText({0}, 4, QStringLiteral(" theirs"));
    other.state()->apply(theirs);
    scheduler.advanceBy(600); // both autosaves: this document's first
    // The first autosave changes the file, so the second finds a version it has not read and
    // stops. Its text stays in memory, still dirty.
    EXPECT_EQ(onDisk("a.md"), "para mine\n");
    EXPECT_EQ(other.problem(), DocProblem::externalConflict);
    EXPECT_EQ(other.saveState(), SaveState::dirty);

    // Tidying the page replaces a version it has not seen no more than a save does.
    writeFile(dir->filePath("a.md"), "para mine, again\n");
    // A refusal returns false and leaves the text in memory alone too: the recovery copy below has
    // "para theirs" with one space, not the two passed here.
    EXPECT_FALSE(other.replaceAll(QStringLiteral("para  theirs\n")));
    EXPECT_EQ(onDisk("a.md"), "para mine, again\n");

    // Closing with the conflict open writes the unsaved text to a recovery copy, whose path is the
    // signal's first argument.
    other.dispose();
    ASSERT_EQ(setAside.count(), 1);
    EXPECT_EQ(readFile(setAside.at(0).at(0).toString()), "para theirs\n");
}

// A page read aside (over the size) opens as one read at once: its images found in the library, its inline
// tags, its byte-order mark and line ends, and a page that is not UTF-8 read-only.
TEST_F(WysiwygDocFixture, LargePagesOpenAsSmallOnesDo)
{
    const QByteArray head = "\xEF\xBB\xBF![[pic.png]]\r\n\r\n![a](img/pic.png)\r\n\r\n![w](https://example.org/w.png)\r\n\r\n"
                            "Text #tagged\r\n";
    QByteArray filler;
    // The filler alone is over the threshold, so head and filler together are read aside while
    // head by itself is read at once.
    while (filler.size() <= WysiwygDocument::kPreparseThreshold)
        filler += "\r\nA paragraph of **some** text that fills the page.\r\n";
    for (const QByteArray& page : {head, QByteArray(head + filler)}) {
        SCOPED_TRACE(page.size());
        open({{"a.md", page}, {"img/pic.png", "png"}}, "a.md");
        ASSERT_TRUE(doc->state());
        QStringList urls;
        for (int i = 0; i < 3; ++i)
            urls << block(i).attribute(QStringLiteral("url")).textOrEmpty();
        const QString pic = QDir(dir->path()).filePath(QStringLiteral("img/pic.png"));
        // The wiki image is found by its bare name inside img, the relative path leads to the same
        // file, and the web image has no url text here.
        EXPECT_EQ(urls, (QStringList{pic, pic, QString()}));
        EXPECT_EQ(doc->inlineTags(), QStringList{QStringLiteral("tagged")});
        EXPECT_EQ(doc->problem(), DocProblem::none);
        // The three images are blocks 0 to 2, so block 3 is the text line, and offset 4 is the end
        // of "Text".
        apply([&](rt::Transaction& t) { t.insertText({3}, 4, QStringLiteral("x")); });
        scheduler.advanceBy(600);
        EXPECT_EQ(onDisk("a.md"), QByteArray(page).replace("Text #", "Textx #"));

        open({{"a.md", QByteArray(page).replace("Text", "\xFF")}}, "a.md");
        EXPECT_EQ(doc->problem(), DocProblem::notUtf8);
        EXPECT_TRUE(doc->readOnly());
    }
}

TEST_F(WysiwygDocFixture, LargePagesAreParsedAsideAndDroppedWhenClosedMeanwhile)
{
    QByteArray big;
    while (big.size() <= WysiwygDocument::kPreparseThreshold)
        big += "A paragraph of **some** text that fills the page.\n\n";
    open({{"a.md", big}}, "a.md");
    ASSERT_TRUE(doc->state());
    EXPECT_EQ(doc->markdown().toUtf8(), big);

    make({{"a.md", big}}, "a.md");
    QCoro::Task<> loading = doc->load();
    doc->dispose();
    kit::waitFor(std::move(loading));
    // The parse may outlast the load, and its result could come back through the event loop. Both
    // are drained first, so that a late result would show in the checks below.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc->state());
    EXPECT_FALSE(doc->loaded());
}
