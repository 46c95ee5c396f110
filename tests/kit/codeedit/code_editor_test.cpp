/*
 * Drives a code editor widget with synthetic key, clipboard and input method events and checks the
 * text, selection and geometry that result. The fixture joins one controller, which holds the
 * text, to one editor that edits through it, and counts the controller's notifications.
 * Expectations read the controller for edits and the editor for preedit text and row positions.
 * Tests that look at counts take a baseline first, because moving the selection notifies too.
 */
#include "kit/codeedit/code_editor.h"

#include "support/qt_print.h"
#include "support/utf8.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo::kit::codeedit;

namespace {

// The controller is declared before the editor, so the editor is destroyed first and its pointer
// stays valid throughout.
struct EditorFixture : ::testing::Test {
    LineEditingController control{"first line\nsecond", LineBreak::lf, 2};
    CodeEditor editor{&control};
    int notified = 0;

    void SetUp() override
    {
        CodeEditorStyle style;
        style.font.setFamily(QStringLiteral("DejaVu Sans Mono"));
        style.font.setPixelSize(13);
        style.lineNumberFont = style.font;
        style.lineHeight = 25;
        style.padding = QMarginsF(16, 32, 24, 48);
        editor.setEditorStyle(style);
        editor.resize(500, 300);
        editor.show();
        editor.setFocus();
        // Registered last, so nothing that happens while the editor is set up is counted.
        control.addListener([this] { ++notified; });
    }

    void preedit(const QString& text)
    {
        QInputMethodEvent event(text, {});
        QApplication::sendEvent(&editor, &event);
    }
    // The event carries an empty preedit string along with the commit, so it ends a composition as
    // well as inserting text.
    void commit(const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&editor, &event);
    }
};

} // namespace

TEST_F(EditorFixture, KeysEditTheController)
{
    control.setSelection(TextSelection::collapsed(1, 6));
    QTest::keyClicks(&editor, "!x");
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_EQ(control.text(), "first line\nsecond!");
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(control.lines(), QStringList({"first line", "second!", ""}));
    EXPECT_EQ(control.selection(), TextSelection::collapsed(2, 0));

    // A new line keeps the indent of the line it splits; Tab inserts spaces to the next stop.
    control.setText("  item");
    control.setSelection(TextSelection::collapsed(0, 6));
    QTest::keyClick(&editor, Qt::Key_Return);
    // The new line starts with the two copied spaces, so with a tab size of 2 the next stop is
    // column 4.
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(control.text(), "  item\n    ");

    // Shift+arrows select, typing replaces the selection, Home goes to the line's start.
    control.setText("abc def");
    control.setSelection(TextSelection::collapsed(0, 7));
    // Two steps back from column 7 select "ef", which the X then replaces.
    QTest::keyClick(&editor, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClicks(&editor, "X");
    EXPECT_EQ(control.text(), "abc dX");
    QTest::keyClick(&editor, Qt::Key_Home);
    EXPECT_EQ(control.selection(), TextSelection::collapsed(0, 0));
}

TEST_F(EditorFixture, CopyCutPasteAndReadOnly)
{
    control.setSelection(TextSelection::range({0, 6}, {1, 3}));
    editor.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "line\nsec");
    editor.cut();
    EXPECT_EQ(control.text(), "first ond");
    // Cutting leaves the caret where the two lines were joined, so pasting there restores the
    // original text.
    editor.paste();
    EXPECT_EQ(control.text(), "first line\nsecond");

    editor.setReadOnly(true);
    const int before = notified;
    const Lines lines = control.value().lines;
    // Typing, Return, paste and an input method commit reach the text by different routes, and
    // read-only mode has to stop them all.
    QTest::keyClicks(&editor, "abc");
    QTest::keyClick(&editor, Qt::Key_Return);
    editor.paste();
    commit("x");
    EXPECT_EQ(control.value().lines, lines);
    // Moving and selecting still work.
    QTest::keyClick(&editor, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_GT(notified, before);
    EXPECT_EQ(control.value().lines, lines);
}

TEST_F(EditorFixture, PreeditStaysInTheViewAndTheCommitIsOneInsertion)
{
    control.setSelection(TextSelection::collapsed(1, 6));
    const Lines before = control.value().lines;
    // Taken after the caret is placed, so that selection change does not count towards the total.
    const int changes = notified;
    preedit("ni");
    // A later preedit replaces the earlier one and is not appended to it.
    preedit(q("ni'h"));
    EXPECT_EQ(editor.preeditText(), q("ni'h"));
    EXPECT_EQ(control.value().lines, before);
    EXPECT_EQ(notified, changes);

    commit(q("你好"));
    EXPECT_EQ(control.text(), q("first line\nsecond你好"));
    EXPECT_EQ(notified, changes + 1);
    EXPECT_TRUE(editor.preeditText().isEmpty());
    // The caret moves from column 6 to 8 because the two characters take one UTF-16 unit each.
    EXPECT_EQ(control.selection(), TextSelection::collapsed(1, 8));
}

TEST_F(EditorFixture, LinesArePlacedOnePitchApartBelowThePadding)
{
    // Sixty rows of 25 need 1500 pixels, far more than the 300 pixel widget, so there is room to
    // scroll.
    control.setText(QStringLiteral("row\n").repeated(59) + QStringLiteral("row"));
    qreal firstTop = -1;
    editor.setUnderlay([&firstTop](QPainter&, const QRectF&, qreal textTop) { firstTop = textTop; });
    // Grabbing the viewport paints it at once, which runs the underlay callback before the
    // expectations read firstTop.
    editor.viewport()->grab();
    EXPECT_DOUBLE_EQ(editor.lineTop(0), 32);
    EXPECT_DOUBLE_EQ(firstTop, 32);
    for (int line = 1; line < 10; ++line)
        EXPECT_DOUBLE_EQ(editor.lineTop(line) - editor.lineTop(line - 1), 25);

    // 113 is not a multiple of 25, so a view that scrolled by whole rows would fail here; the
    // first row's top is now at -81.
    editor.verticalScrollBar()->setValue(113);
    editor.viewport()->grab();
    EXPECT_DOUBLE_EQ(editor.lineTop(0), 32 - 113);
    EXPECT_DOUBLE_EQ(firstTop, 32 - 113);
    // The caret is centred in its row.
    control.setSelection(TextSelection::collapsed(7, 1));
    const QRectF caret = editor.caretRect();
    EXPECT_NEAR(caret.center().y(), editor.lineTop(7) + 12.5, 0.01);
    // A point inside a row finds that row's line.
    EXPECT_EQ(editor.positionAt(QPointF(editor.textLeft(), editor.lineTop(9) + 1)).line, 9);
    // Offsets 1 and 24 lie just inside the two edges of a 25 pixel row.
    EXPECT_EQ(editor.positionAt(QPointF(editor.textLeft(), editor.lineTop(9) + 24)).line, 9);
}

TEST(CodeEditor, LetsGoOfAControllerThatGoesFirst)
{
    auto control = std::make_unique<LineEditingController>("text", LineBreak::lf, 2);
    CodeEditor editor(control.get());
    editor.resize(200, 100);
    control.reset();
    EXPECT_EQ(editor.controller(), nullptr);
    // Painting and typing have no expectation of their own; they must simply return with no
    // controller to work on.
    editor.viewport()->grab();
    QTest::keyClicks(&editor, "x");
}
