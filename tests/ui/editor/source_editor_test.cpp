/*
 * Drives a source editor in a shown window with simulated keys and clicks, and checks what they do
 * to the page's text, selection, focus, style and painted pixels. EditorFixture owns the window
 * and a controller; a test fills a Config, hands it to build(), acts through code() or key(), and
 * mostly reads the outcome back from the controller. build() has to run first, since code() and
 * key() dereference the editor it creates. DocEditorFixture swaps the plain controller for that of
 * a page loaded from a temporary library, with a scheduler the test moves by hand.
 */
#include "ui/editor/source_editor.h"

#include "kit/async/manual_scheduler.h"
#include "kit/async/wait_for.h"
#include "kit/codeedit/code_editor.h"
#include "kit/highlight/syntax_highlight.h"
#include "library/library_editor.h"
#include "platform/system_trash.h"
#include "support/qt_print.h"
#include "support/test_files.h"
#include "ui/editor/find_color.h"
#include "ui/editor/page_document.h"
#include "ui/editor/paper_frame.h"
#include "ui/editor/paper_switcher.h"
#include "ui/editor/source_find.h"
#include "ui/editor/source_text_style.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/color_math.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::test;
using kit::codeedit::CodeEditor;
using kit::codeedit::TextSelection;

namespace {

// A themed window holding a source editor over a controller of its own.
struct EditorFixture : ::testing::Test {
    QWidget window;
    std::unique_ptr<EditorController> controller = EditorController::fromText("alpha beta\nsecond line\nthird");
    SourceEditor* editor = nullptr;

    void SetUp() override
    {
        // The colour checks below compute their expected values from this same palette, so
        // changing it here means changing it there too.
        applyTheme(&window, buildTheme(Palette::byId("xuan")));
        // Grammars read on a worker arrive later; the tests read theirs before the editor asks.
        for (const char* language : {"markdown", "python", "json"})
            kit::highlight::cacheGrammar(language, kit::highlight::loadGrammar(language));
    }

    void build(SourceEditor::Config config)
    {
        // A test may build several times, once for each case, and only one editor may sit in the
        // window at a time. The first call deletes a null pointer, which does nothing.
        delete editor;
        if (!config.controller)
            config.controller = controller.get();
        // The window is the parent and owns the editor, so the fixture has no destructor that
        // deletes it.
        editor = new SourceEditor(config, &window);
        window.resize(600, 400);
        editor->resize(600, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        editor->codeEditor()->setFocus();
        QCoreApplication::processEvents();
    }
    CodeEditor& code() { return *editor->codeEditor(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes straight to the code editor, not to the widget that has the focus. A test
        // about focus has to send its keys to QApplication::focusWidget() instead.
        QTest::keyClick(&code(), Qt::Key(key), modifiers);
    }
};

} // namespace

TEST_F(EditorFixture, UndoAndRedoKeysAndTheUndoAcross)
{
    int acrossRuns = 0;
    SourceEditor::Config config;
    config.undoAcross = UndoAcross{[&acrossRuns] { ++acrossRuns; }, [] { return QString("back"); }};
    build(config);
    // The arguments are line, column and length, so this puts the caret after "third". The two
    // characters typed next form one undo step, and a single Ctrl+Z takes both away.
    controller->selectAt(2, 5, 0);
    QTest::keyClicks(&code(), "!!");
    EXPECT_EQ(controller->text(), "alpha beta\nsecond line\nthird!!");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(controller->text(), "alpha beta\nsecond line\nthird");
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->text(), "alpha beta\nsecond line\nthird!!");
    // This press still finds the redone typing to take back, so the undo across must stay silent
    // until the next one.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(acrossRuns, 0);
    key(Qt::Key_Z, Qt::ControlModifier); // nothing left: the undo across runs
    EXPECT_EQ(acrossRuns, 1);
}

TEST_F(EditorFixture, ReadOnlyPagesIgnoreUndoRedoAndTyping)
{
    // Gives the page a step to undo. If the keys were not ignored, the first Ctrl+Z would remove
    // the x and the second would run the undo across. canUndo() at the end shows that the step is
    // still there.
    controller->insertText("x");
    int acrossRuns = 0;
    SourceEditor::Config config;
    config.readOnly = true;
    config.undoAcross = UndoAcross{[&acrossRuns] { ++acrossRuns; }, {}};
    build(config);
    const QString before = controller->text();
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(&code(), "typed");
    EXPECT_EQ(controller->text(), before);
    EXPECT_TRUE(controller->canUndo());
    EXPECT_EQ(acrossRuns, 0);
}

// Tab and Shift+Tab indent and outdent the lines the selection touches, as the toolbar's Indent and Outdent
// do, and the focus stays in the editor; on a read-only page Tab moves the focus on.
TEST_F(EditorFixture, TabAndShiftTabIndentAndOutdentTheSelectedLines)
{
    struct TabCase {
        const char* text;
        TextSelection selection;
        const char* keys;
        const char* result;
    };
    const TabCase cases[] = {
        {"alpha", TextSelection::collapsed(0, 3), "tab", "  alpha"},
        {"a\nb\nc", TextSelection::range({0, 0}, {1, 1}), "tab", "  a\n  b\nc"},
        {"- a\n- b", TextSelection::collapsed(1, 3), "tab tab backtab", "- a\n  - b"},
        {"    a", TextSelection::collapsed(0, 5), "backtab", "  a"},
        {"\ta", TextSelection::collapsed(0, 0), "backtab", "a"},
        {"a", TextSelection::collapsed(0, 1), "backtab", "a"},
        // A selection that ends at the start of a line does not take that line in.
        {"---\ntags: [a]\n---\nbody", TextSelection::range({0, 0}, {2, 0}), "tab", "  ---\n  tags: [a]\n---\nbody"},
        {"  a\n  b\n  c", TextSelection::range({0, 0}, {2, 0}), "backtab", "a\nb\n  c"},
        {"a\nb", TextSelection::range({1, 0}, {0, 0}), "tab", "  a\nb"},
        // Blank lines among the selected ones stay as they are; a blank line alone is indented.
        {"a\n\n  \nb\n", TextSelection::range({0, 0}, {4, 0}), "tab", "  a\n\n  \n  b\n"},
        {"a\n\n", TextSelection::collapsed(1, 0), "tab", "a\n  \n"},
    };
    build({});
    auto* elsewhere = new QLineEdit(&window);
    // A child added to a window that is already visible stays hidden until it is shown, and a
    // hidden widget cannot take the focus. Without this second widget Tab would have nowhere to
    // go, and the focus checks would prove little.
    elsewhere->show();
    for (const TabCase& c : cases) {
        controller->codeController().setText(QString::fromLatin1(c.text));
        // The selection follows the text because its line and column numbers refer to the new
        // text.
        controller->codeController().setSelection(c.selection);
        code().setFocus();
        // Each key is sent to whatever has the focus at that moment. Had an earlier Tab moved on
        // to the line edit, the later keys would land there, and the checks below would show it.
        for (const QString& name : QString::fromLatin1(c.keys).split(QLatin1Char(' ')))
            QTest::keyClick(QApplication::focusWidget(), name == QLatin1String("tab") ? Qt::Key_Tab : Qt::Key_Backtab,
                            name == QLatin1String("tab") ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_EQ(controller->text(), QString::fromLatin1(c.result)) << c.text << " + " << c.keys;
        EXPECT_EQ(QApplication::focusWidget(), &code()) << c.text << " + " << c.keys;
    }

    SourceEditor::Config locked;
    locked.readOnly = true;
    build(locked);
    const QString before = controller->text();
    // The line edit from above is still in the window, so here Tab does have another widget to
    // move to.
    key(Qt::Key_Tab);
    EXPECT_EQ(controller->text(), before);
    EXPECT_NE(QApplication::focusWidget(), &code());
}

TEST_F(EditorFixture, FindKeysAndTheEscapeChain)
{
    SourceFind find(controller->codeController());
    SourceEditor::Config config;
    config.find = &find;
    build(config);
    // The selection has two colours: this one while find is closed, and the current match's colour
    // while it is open. The checks follow the change in both directions.
    const QColor accentSelection = withAlpha(Palette::byId("xuan")->accent, 0.18);
    EXPECT_EQ(code().editorStyle().selection, accentSelection);

    controller->selectAt(1, 7, 4);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(find.input().text(), "line");
    EXPECT_TRUE(find.codeFind().isOpen());
    EXPECT_EQ(code().editorStyle().selection, findCurrentColor());

    // Stepping while the editor has no focus makes the current match the selection.
    code().clearFocus();
    find.input().setText("e");
    EXPECT_EQ(find.count(), 3);
    find.next();
    EXPECT_EQ(controller->value().selection, TextSelection::range({1, 1}, {1, 2}));

    // Esc: clears the query, then leaves find (the editor takes the focus back), then collapses.
    code().setFocus();
    key(Qt::Key_Escape);
    EXPECT_TRUE(find.input().text().isEmpty());
    EXPECT_TRUE(find.codeFind().isOpen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(find.codeFind().isOpen());
    EXPECT_EQ(code().editorStyle().selection, accentSelection);
    EXPECT_FALSE(controller->value().selection.isCollapsed());
    // The match selected by next() outlives the find, which leaves this third Esc something to
    // collapse.
    key(Qt::Key_Escape);
    EXPECT_TRUE(controller->value().selection.isCollapsed());
}

TEST_F(EditorFixture, ProseWrapsAndCodeOnlyWhenAsked)
{
    // Each case holds the format, the wrap setting and whether the lines should wrap. Markdown and
    // plain text wrap even with the setting off; Python follows it.
    const std::tuple<PageFormat, bool, bool> cases[] = {
        {PageFormat::markdown(), false, true},
        {PageFormat::text(), false, true},
        {PageFormat::code("python"), false, false},
        {PageFormat::code("python"), true, true},
        {PageFormat::json(), false, false},
    };
    for (const auto& [format, wrapSetting, wraps] : cases) {
        SourceEditor::Config config;
        config.format = format;
        config.wrap = wrapSetting;
        build(config);
        EXPECT_EQ(code().editorStyle().wrap, wraps) << qPrintable(format.id());
        // Highlighting depends on the format alone here: the two Python cases differ in their wrap
        // setting and expect the same.
        EXPECT_EQ(code().isHighlighting(), format.kind() != PageFormat::Kind::text) << qPrintable(format.id());
    }
    // Plain text takes the body font, code the monospace one.
    SourceEditor::Config plain;
    plain.format = PageFormat::text();
    build(plain);
    EXPECT_NE(code().editorStyle().font.family(), Fonts::mono(editor));
    EXPECT_DOUBLE_EQ(code().editorStyle().padding.top(), 32);
    SourceEditor::Config python;
    python.format = PageFormat::code("python");
    build(python);
    EXPECT_EQ(code().editorStyle().font.family(), Fonts::mono(editor));
    EXPECT_DOUBLE_EQ(code().editorStyle().padding.top(), 14);
}

TEST_F(EditorFixture, OversizedPagesOpenWithoutHighlighting)
{
    const QString longLine(1'048'577, QLatin1Char('a'));
    // Length counts in two ways. The second text is a single line of 1,048,577 characters. The
    // last has lines of only 1000, which the third shows to be fine, but adds up to 1001 * 4200 =
    // 4,204,200 characters.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("# fine\n"), true},
        {longLine, false},
        {QStringLiteral("x").repeated(1000) + QStringLiteral("\n"), true},
        {QString(QString(1000, QLatin1Char('b')) + QLatin1Char('\n')).repeated(4200), false},
    };
    for (const auto& [text, highlighted] : cases) {
        controller = EditorController::fromText(text);
        SourceEditor::Config config;
        config.controller = controller.get();
        build(config);
        EXPECT_EQ(code().isHighlighting(), highlighted) << text.size();
    }
}

TEST_F(EditorFixture, RulesFallOnTheLineBoundariesWhileScrolling)
{
    // Eighty lines are far more than the 400 px window can show, so the scroll positions below are
    // within reach.
    controller = EditorController::fromText(QStringLiteral("line\n").repeated(80));
    SourceEditor::Config config;
    config.controller = controller.get();
    config.paper = SourcePaper::ruled;
    config.format = PageFormat::code("python");
    build(config);
    const qreal pitch = sourceLineHeight();
    const QColor rule = PaperColors(*Palette::byId("xuan"), false).ruleLine;
    for (const int scroll : {0, 37, 250}) {
        code().verticalScrollBar()->setValue(scroll);
        const QImage shot = code().viewport()->grab().toImage();
        QList<int> ruled;
        for (int y = 0; y < shot.height(); ++y) {
            // The column 3 px from the right edge is clear of the short lines of text, so a pixel
            // that equals the rule colour exactly belongs to a rule.
            if (shot.pixelColor(shot.width() - 3, y) == rule)
                ruled.append(y);
        }
        // Without this minimum, a page with no rules at all would pass the spacing loop, which
        // would have nothing to compare.
        ASSERT_GE(ruled.size(), 4) << scroll;
        for (int i = 1; i < ruled.size(); ++i)
            EXPECT_NEAR(ruled.at(i) - ruled.at(i - 1), pitch, 1.0) << scroll;
        // Every line's top is a rule.
        for (int line = code().firstVisibleLine() + 1; line < code().lastVisibleLine(); ++line) {
            // The loop leaves out the first and last visible lines, whose edges may lie outside
            // the grabbed image. Rules sit on whole pixels, hence the floor here and the 1 px
            // tolerance above, while the line tops themselves must keep the pitch exactly.
            const int top = int(std::floor(code().lineTop(line)));
            EXPECT_TRUE(ruled.contains(top)) << "line " << line << " at " << top << " scrolled " << scroll;
            EXPECT_NEAR(code().lineTop(line + 1) - code().lineTop(line), pitch, 1e-9);
        }
    }
}

TEST_F(EditorFixture, PaperFrameAndSwitcher)
{
    QList<SourcePaper> chosen;
    SourceEditor::Config config;
    config.paper = SourcePaper::well;
    config.onPaper = [&chosen](SourcePaper paper) { chosen.append(paper); };
    build(config);
    EXPECT_NE(editor->findChild<QWidget*>("sourcePaper:well"), nullptr);
    auto* ruled = editor->findChild<GlyphOption*>("paperSwitch:ruled");
    ASSERT_NE(ruled, nullptr);
    EXPECT_FALSE(ruled->isChecked());
    EXPECT_TRUE(editor->findChild<GlyphOption*>("paperSwitch:well")->isChecked());
    EXPECT_EQ(ruled->toolTip(), QString::fromUtf8("Paper：Ruled sheet"));
    // A click only reports the choice through onPaper. The checked option follows config.paper, so
    // it stays as it was until setConfig brings the new value.
    QTest::mouseClick(ruled, Qt::LeftButton);
    EXPECT_EQ(chosen, QList<SourcePaper>({SourcePaper::ruled}));
    EXPECT_FALSE(ruled->isChecked()) << "the pane decides";

    config.paper = SourcePaper::ruled;
    editor->setConfig(config);
    EXPECT_NE(editor->findChild<QWidget*>("sourcePaper:ruled"), nullptr);
    // No events are processed after setConfig, so the old frame must already be out of the widget
    // tree when it returns; a deferred delete alone would fail here.
    EXPECT_EQ(editor->findChild<QWidget*>("sourcePaper:well"), nullptr);
    EXPECT_TRUE(editor->findChild<GlyphOption*>("paperSwitch:ruled")->isChecked());
    // The switcher sits 12 px from the right in a band under the text, 6 px from the band's top and bottom:
    // no line of text lies under it, and the text ends above the band.
    const QWidget* switcher = editor->paperSwitcher();
    const QWidget* area = switcher->parentWidget();
    const QWidget* text = editor->findChild<QWidget*>("sourceEditor");
    // QRect::right() and bottom() give the last pixel inside the rectangle, hence the extra 1. In
    // an area 600 px wide the switcher's right() would be 587, and 600 - 587 - 1 = 12.
    EXPECT_EQ(area->width() - switcher->geometry().right() - 1, 12);
    EXPECT_EQ(area->height() - switcher->geometry().bottom() - 1, 6);
    EXPECT_EQ(switcher->geometry().top() - text->geometry().bottom() - 1, 6);
    EXPECT_FALSE(text->geometry().intersects(switcher->geometry()));
}

namespace {

// A library page open in a document, shown in a source editor.
struct DocEditorFixture : EditorFixture {
    QTemporaryDir dir;
    QTemporaryDir appData;
    std::optional<Library> library;
    SystemTrash systemTrash{nullptr};
    std::unique_ptr<LibraryEditor> libraryEditor;
    kit::ManualScheduler scheduler;
    // Members are destroyed in reverse order, so the document goes before the scheduler, library
    // editor and library its context points to. Anything else the context comes to point to
    // belongs above this line.
    std::unique_ptr<PageDocument> doc;
    // Counts every event the library editor emits, not only saves; the save test expects exactly
    // one.
    int writes = 0;

    void open(const QByteArray& bytes)
    {
        // The steps build on each other: the page's file, the library around it, the library
        // editor, and then the document, which finds the page by its path.
        writeFile(dir.filePath("a.md"), bytes);
        LibraryStore::create(dir.path(), QStringLiteral("库"));
        library.emplace(Library::open(dir.path()));
        libraryEditor = std::make_unique<LibraryEditor>(*library, systemTrash);
        QObject::connect(libraryEditor.get(), &LibraryEditor::event, [this] { ++writes; });
        DocContext context;
        context.library = &*library;
        context.editor = libraryEditor.get();
        context.appDataDir = appData.path();
        context.scheduler = &scheduler;
        doc = std::make_unique<PageDocument>(context, library->pageByPath("a.md")->id());
        // Loading is asynchronous, so it is waited for before the document's controller goes into
        // the config.
        kit::waitFor(doc->load());
        SourceEditor::Config config;
        config.controller = doc->controller();
        build(config);
    }
};

} // namespace

TEST_F(DocEditorFixture, TypingSavesOnce600MsAfterTheLastKey)
{
    open("Hello\n");
    doc->controller()->selectAt(0, 5, 0);
    QTest::keyClicks(&code(), ", world");
    EXPECT_EQ(doc->saveState(), SaveState::dirty);
    // Scheduler time stands still during the typing, so all seven keys fall at the same moment and
    // the delay is measured from there: nothing at 599 ms, the save at 600.
    scheduler.advanceBy(599);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 0);
    scheduler.advanceBy(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(readFile(dir.filePath("a.md")), "Hello, world\n");
    EXPECT_EQ(doc->saveState(), SaveState::saved);
    // A timer left over from one of the earlier keys, or a save that set off another, would show
    // up as a second write here.
    scheduler.advanceBy(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);
}
