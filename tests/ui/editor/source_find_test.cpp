#include "ui/editor/source_find.h"

#include "support/qt_print.h"
#include "ui/editor/editor_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velumo;
using kit::codeedit::LineRange;
using kit::codeedit::TextSelection;

namespace {

struct FindFixture : ::testing::Test {
    std::unique_ptr<EditorController> controller =
        EditorController::fromText("one Foo\nfoo foo\nno match\nlast FOO");
    SourceFind find{controller->codeController()};
    SyncCodeFind& code = find.codeFind();
    int notifications = 0;

    void SetUp() override { code.addListener([this] { ++notifications; }); }
    void query(const QString& text) { find.input().setText(text); }
};

} // namespace

TEST_F(FindFixture, ClosedUntilStartedThenSearchesEveryLine)
{
    EXPECT_FALSE(code.isOpen());
    EXPECT_EQ(find.count(), 0);
    EXPECT_EQ(find.index(), -1);
    find.start(); // the find box gained focus: open, with an empty query
    EXPECT_TRUE(code.isOpen());
    EXPECT_EQ(find.count(), 0);
    EXPECT_EQ(find.index(), -1);

    query("foo");
    EXPECT_EQ(code.matches(), QList<LineRange>({{0, 4, 7}, {1, 0, 3}, {1, 4, 7}, {3, 5, 8}}));
    EXPECT_EQ(find.count(), 4);
    EXPECT_EQ(find.index(), 0);

    // A query typed while closed opens the find by itself.
    find.exit();
    EXPECT_FALSE(code.isOpen());
    EXPECT_TRUE(find.input().text().isEmpty());
    query("match");
    EXPECT_TRUE(code.isOpen());
    EXPECT_EQ(find.count(), 1);
}

TEST_F(FindFixture, SteppingWrapsAroundAndANewQueryStartsAtTheTop)
{
    controller->selectAt(3, 0, 0); // the caret far down does not matter
    query("foo");
    EXPECT_EQ(find.index(), 0);
    find.previous();
    EXPECT_EQ(find.index(), 3);
    find.next();
    EXPECT_EQ(find.index(), 0);
    find.next();
    find.next();
    EXPECT_EQ(find.index(), 2);
    query("fo");
    EXPECT_EQ(find.index(), 0);

    // Stepping among one match tells nobody; with none it does nothing.
    query("last");
    const int before = notifications;
    find.next();
    find.previous();
    EXPECT_EQ(notifications, before);
    query("zzz");
    find.next();
    EXPECT_EQ(find.index(), -1);
}

TEST_F(FindFixture, EditsKeepTheCurrentMatchClamped)
{
    query("foo");
    find.next();
    find.next(); // the third match, on line 1
    controller->codeController().setSelection(TextSelection::collapsed(2, 0));
    controller->insertText("foo ");
    EXPECT_EQ(find.count(), 5);
    EXPECT_EQ(find.index(), 2);
    // A selection change alone does not search.
    const int before = notifications;
    controller->codeController().setSelection(TextSelection::collapsed(0, 1));
    EXPECT_EQ(notifications, before);

    // Deleting the current match's line when it was the last match moves to the new last one.
    find.previous();
    find.previous();
    find.previous(); // index 4: "last FOO"
    EXPECT_EQ(find.index(), 4);
    controller->codeController().replaceRange({2, 12}, {3, 8}, QString());
    EXPECT_EQ(find.count(), 4);
    EXPECT_EQ(find.index(), 3);
}

TEST_F(FindFixture, FindModeTakesAOneLineSelectionAsTheQuery)
{
    QSignalSpy focusRequests(&find.focus(), &FocusHandle::focusRequested);
    controller->selectAt(2, 3, 5);
    code.findMode();
    EXPECT_EQ(find.input().text(), "match");
    EXPECT_EQ(find.input().selectionStart(), 0);
    EXPECT_EQ(find.input().selectionEnd(), 5);
    EXPECT_EQ(focusRequests.count(), 1);
    EXPECT_EQ(find.count(), 1);

    // A selection over two lines keeps the query.
    controller->codeController().setSelection(TextSelection::range({0, 1}, {1, 2}));
    code.findMode();
    EXPECT_EQ(find.input().text(), "match");
}

TEST_F(FindFixture, EscapeClearsTheQueryThenLeaves)
{
    query("foo");
    EXPECT_TRUE(find.active());
    EXPECT_TRUE(find.escape());
    EXPECT_TRUE(find.input().text().isEmpty());
    EXPECT_TRUE(code.isOpen());
    EXPECT_EQ(find.count(), 0);
    EXPECT_TRUE(find.escape());
    EXPECT_FALSE(code.isOpen());
    EXPECT_FALSE(find.escape());
    EXPECT_FALSE(find.active());

    // After dispose nothing follows the page any more.
    query("foo");
    find.dispose();
    controller->insertText("foo");
    EXPECT_EQ(find.count(), 4);
}
