/*
 * Drives the find box with real key events and checks that the box, its counter and the shared
 * find state stay in step. Focus opens the find, typed text becomes the query, Enter moves between
 * matches and Escape first clears, then closes. The box's width follows from focus, text and the
 * font of its hint.
 */
#include "ui/editor/find_field.h"

#include "support/qt_print.h"
#include "ui/editor/editor_controller.h"
#include "ui/editor/source_find.h"
#include "ui/theme/apply_theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo;

namespace {

// find is built from the controller's code controller, so controller has to be declared before it.
// The field is a child of window, which deletes it.
struct FieldFixture : ::testing::Test {
    QWidget window;
    std::unique_ptr<EditorController> controller = EditorController::fromText("one two\ntwo three two");
    SourceFind find{controller->codeController()};
    FindField* field = nullptr;

    void SetUp() override
    {
        applyTheme(&window, buildTheme(Palette::byId("xuan")));
        field = new FindField(&find, &window);
        window.resize(400, 60);
        window.show();
        // Qt gives a widget keyboard focus only in the active window, and these tests depend on
        // focus.
        QApplication::setActiveWindow(&window);
    }
    QLabel* count() { return field->findChild<QLabel*>("findCount"); }
    QWidget* key(const char* name) { return field->findChild<QWidget*>(name); }
};

} // namespace

TEST_F(FieldFixture, TypingSearchesAndTheCounterFollows)
{
    EXPECT_EQ(field->field()->placeholderText(), "Find in page Ctrl+F");
    EXPECT_FALSE(key("findNext")->isVisible());
    field->field()->setFocus();
    EXPECT_TRUE(find.focus().hasFocus());
    EXPECT_TRUE(find.codeFind().isOpen()) << "focusing the box starts the find";
    QTest::keyClicks(field->field(), "two");
    EXPECT_EQ(find.input().text(), "two");
    EXPECT_EQ(find.count(), 3);
    // The counter starts at 1, and the first match is current as soon as the query is typed.
    EXPECT_EQ(count()->text(), "1/3");
    EXPECT_TRUE(key("findNext")->isVisible());

    QTest::keyClick(field->field(), Qt::Key_Return);
    EXPECT_EQ(count()->text(), "2/3");
    QTest::keyClick(field->field(), Qt::Key_Return, Qt::ShiftModifier);
    // Going back wraps: the first Shift+Enter leads from 2 to 1, this one from 1 to 3. The
    // keypad's Enter counts the same.
    QTest::keyClick(field->field(), Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(count()->text(), "3/3");

    QTest::keyClicks(field->field(), "x");
    EXPECT_EQ(count()->text(), "No results");
    EXPECT_FALSE(key("findNext")->isEnabled());
    QTest::keyClick(field->field(), Qt::Key_Return);
    // With no match the index is -1, and Enter must leave it there.
    EXPECT_EQ(find.index(), -1);
}

// Collapsed, the box is 150 px wide unless its hint needs more in the font it is drawn in: the hint is
// never cut.
TEST_F(FieldFixture, TheCollapsedBoxHoldsItsWholeHint)
{
    for (const double pixels : {10.0, 12.5, 15.0}) {
        QFont font = field->field()->font();
        font.setPixelSize(int(pixels));
        field->field()->setFont(font);
        // The font was set on the inner line edit, so the field is sent the change by hand to make
        // it measure the hint again.
        QEvent change(QEvent::FontChange);
        QApplication::sendEvent(field, &change);
        QApplication::processEvents();
        const QLineEdit* line = field->field();
        const int hint = line->fontMetrics().horizontalAdvance(line->placeholderText());
        EXPECT_LE(hint + 4, line->width()) << pixels;
        EXPECT_GE(field->width(), FindField::kCollapsedWidth) << pixels;
        EXPECT_EQ(field->width(), field->targetWidth()) << pixels;
    }
}

TEST_F(FieldFixture, EscapeClearsThenLeavesAndTheWidthFollows)
{
    field->field()->setFocus();
    EXPECT_EQ(field->targetWidth(), FindField::kExpandedWidth);
    QTest::keyClicks(field->field(), "one");
    field->field()->clearFocus();
    EXPECT_EQ(field->targetWidth(), FindField::kExpandedWidth) << "it holds text";
    field->field()->setFocus();
    QTest::keyClick(field->field(), Qt::Key_Escape);
    EXPECT_TRUE(field->field()->text().isEmpty());
    // The first Escape only empties the box; the find stays open until the second, pressed on an
    // empty box.
    EXPECT_TRUE(find.codeFind().isOpen());
    QTest::keyClick(field->field(), Qt::Key_Escape);
    EXPECT_FALSE(find.codeFind().isOpen());
    field->field()->clearFocus();
    // Compared with the expanded width, not with kCollapsedWidth, since the hint may need more
    // room than that.
    EXPECT_LT(field->targetWidth(), FindField::kExpandedWidth);

    // Code asking for the find box: activate gives it focus with the query selected.
    find.input().setText("two");
    field->field()->clearFocus();
    find.activate();
    EXPECT_TRUE(field->field()->hasFocus());
    EXPECT_EQ(field->field()->selectedText(), "two");
}

