/*
 * Drives a real editor controller on a clock the tests move by hand, and checks what becomes an
 * undo step and what joins the step before it. Keystrokes go in through the code controller, where
 * pauses and caret jumps decide whether they merge, while operations such as insertText or
 * setHeadingLevel record a step of their own when they change the text. Undo and redo are compared
 * by value, so the selection counts as well as the text. The later tests cover assigning the text,
 * listener order, the result of the formatting operations and jumps to a position.
 */
#include "ui/editor/editor_controller.h"

#include "markdown/plain_tidy.h"
#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;
using kit::codeedit::ComposingRange;
using kit::codeedit::EditingValue;
using kit::codeedit::TextSelection;

namespace {

// A controller on a fake clock; each keystroke advances it by 100 ms unless told otherwise.
struct Editor {
    // In microseconds. The controller's clock reads it through this, so an Editor must stay where
    // it was built: moving it would leave the clock on the old object.
    qint64 now = 0;
    std::unique_ptr<EditorController> controller;

    explicit Editor(const QString& text)
        : controller(EditorController::fromText(text, [this] { return now; }))
    {
    }

    EditorController* operator->() { return controller.get(); }

    // The clock moves before the edit, so gap is the time since the previous change: type("ab") on
    // a new editor edits at 100'000 and 200'000. Each character is a replacement of its own, and a
    // line feed in keys acts as Enter.
    void type(const QString& keys, qint64 gap = 100'000)
    {
        for (const QChar key : keys) {
            now += gap;
            controller->codeController().replaceSelection(QString(key));
        }
    }
    void select(int baseLine, int baseOffset, int extentLine, int extentOffset)
    {
        controller->codeController().setSelection(
            TextSelection::range({baseLine, baseOffset}, {extentLine, extentOffset}));
    }
    void caret(int line, int offset) { select(line, offset, line, offset); }
    // Undoes everything, collecting the texts passed through.
    QStringList undoAll()
    {
        QStringList texts;
        // undo() answers false once nothing is left, which ends the loop. The text before the
        // first undo is not collected; the last entry is the text the oldest kept step started
        // from.
        while (controller->undo())
            texts << controller->text();
        return texts;
    }
};

} // namespace

TEST(EditorController, MergeRule)
{
    struct Case {
        const char* name;
        std::function<void(Editor&)> edits;
        QStringList textsUndoneTo; // newest first
    };
    const Case cases[] = {
        {"typing a word is one step; after a pause of more than a second, a second one",
         [](Editor& e) {
             // The space comes 1'000'001 µs after the o, just over the limit, so it opens a second
             // step that "world" then joins.
             e.type("hello");
             e.type(" ", 1'000'001);
             e.type("world");
         },
         {"hello", ""}},
        {"a pause of exactly one second still merges",
         [](Editor& e) {
             e.type("ab");
             e.type("c", 1'000'000);
         },
         {""}},
        {"Enter starts a new step; typing on the new line joins it",
         [](Editor& e) {
             e.type("ab");
             e.type("\ncd");
         },
         {"ab", ""}},
        {"a change that moves the caret by two merges, by three starts a step",
         [](Editor& e) {
             // The caret goes from 0 to 1, 1 to 3, then 3 to 6. The gaps of 1 ms rule out a pause
             // as the reason for the last split.
             e.type("a");
             e.now += 1000;
             e->codeController().replaceSelection("bc");
             e.now += 1000;
             e->codeController().replaceSelection("def");
         },
         {"abc", ""}},
        {"typing over a selection starts a step",
         [](Editor& e) {
             e.type("abcd");
             // X replaces "bc" and gives "aXd"; Y follows at once and joins that step, so a single
             // undo leads from "aXYd" back to "abcd".
             e.select(0, 1, 0, 3);
             e.type("X");
             e.type("Y");
         },
         {"abcd", ""}},
        {"an operation is its own step and the typing after it another",
         [](Editor& e) {
             e.type("ab");
             // insertText leaves the fake clock alone, so time would allow a merge on both sides;
             // the step stays separate all the same.
             e->insertText("!");
             e.type("cd");
         },
         {"ab!", "ab", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e("");
        c.edits(e);
        EXPECT_EQ(e.undoAll(), c.textsUndoneTo);
    }
}

TEST(EditorController, UndoStackKeepsTheLast300Steps)
{
    Editor e("");
    // insertText steps do not merge, so this makes 301 steps, one more than the stack holds.
    for (int i = 0; i < 301; ++i)
        e->insertText("x");
    EXPECT_EQ(e->undoStack().size(), EditorController::kMaxUndoSteps);
    const QStringList undone = e.undoAll();
    EXPECT_EQ(undone.size(), 300);
    EXPECT_EQ(e->text(), "x"); // the first step was dropped
    // Redo steps over all of them again; the stack is not capped on the way back.
    while (e->redo()) {
    }
    EXPECT_EQ(e->text(), QString(301, QLatin1Char('x')));
    EXPECT_EQ(e->undoStack().size(), 300);
}

TEST(EditorController, UndoAndRedoRestoreValuesExactly)
{
    Editor e("one\ntwo");
    e.caret(1, 3);
    e.type(" three");
    e.select(1, 0, 0, 1);
    const EditingValue typed = e->value();
    e->insertText("X");
    const EditingValue inserted = e->value();

    ASSERT_TRUE(e->undo());
    EXPECT_EQ(e->value(), typed); // the same line list, selection included
    ASSERT_TRUE(e->undo());
    EXPECT_EQ(e->text(), "one\ntwo");
    EXPECT_EQ(e->value().selection, TextSelection::collapsed(1, 3));
    EXPECT_FALSE(e->undo());

    ASSERT_TRUE(e->redo());
    EXPECT_EQ(e->value(), typed);
    ASSERT_TRUE(e->redo());
    EXPECT_EQ(e->value(), inserted);
    EXPECT_FALSE(e->redo());

    // Typing after an undo starts a new step and empties the redo stack.
    e->undo();
    // Z replaces the restored selection, giving "oZtwo three", and takes the place of X in the
    // history.
    e.type("Z");
    EXPECT_FALSE(e->canRedo());
    EXPECT_EQ(e.undoAll(), QStringList({"one\ntwo three", "one\ntwo"}));
}

TEST(EditorController, ChangeDescriptions)
{
    Editor e("keep\r\nthis");
    EXPECT_FALSE(e->undoChange());
    e.caret(1, 4);
    e.type(" word");
    EXPECT_EQ(e->undoChange(), (ChangeDesc{ChangeKind::insert, " word", {}}));
    e->undo();
    EXPECT_EQ(e->redoChange(), (ChangeDesc{ChangeKind::insert, " word", {}}));
    EXPECT_FALSE(e->undoChange());
    e->redo();
    e->setHeadingLevel(2);
    // The description holds just the inserted characters, not the whole changed line.
    EXPECT_EQ(e->undoChange(), (ChangeDesc{ChangeKind::insert, "## ", {}}));
    EXPECT_EQ(e->text(), "keep\r\n## this word");
}

TEST(EditorController, CompositionInTheDocumentAddsNoSteps)
{
    // An input method that writes its pre-edit text into the lines marks it as the composing range; every
    // such change joins the current step, however far it moves the caret.
    Editor e("");
    e.type("a");
    auto compose = [&e](const char* line, int start, int end) {
        // Each change comes 300 ms after the last, so no pause splits the step; the caret jumps
        // are what is put to the test.
        e.now += 300'000;
        e->codeController().setValue({std::make_shared<const QStringList>(QStringList{q(line)}),
                                      TextSelection::collapsed(0, q(line).size()), ComposingRange{start, end}});
    };
    compose("an", 1, 2);
    compose("ani", 1, 3);
    // The caret goes from 3 to 6 here, a distance that would start a step in plain typing.
    compose("anihao", 1, 6);
    compose("a你好", 1, 3);
    e->codeController().setComposing({}); // commit: only the range goes
    EXPECT_EQ(e->undoStack().size(), 1);
    // The step began at the empty text, so its description holds the typed "a" together with the
    // composed characters.
    EXPECT_EQ(e->undoChange(), (ChangeDesc{ChangeKind::insert, q("a你好"), {}}));
    e->undo();
    EXPECT_EQ(e->text(), "");
}

TEST(EditorController, CommittedInputMethodTextIsOneStep)
{
    // The view keeps pre-edit text out of the document and commits it as one insertion.
    Editor e("x");
    e.caret(0, 1);
    e->codeController().replaceSelection(q("你好世界"));
    EXPECT_EQ(e->undoStack().size(), 1);
    EXPECT_EQ(e->undoChange(), (ChangeDesc{ChangeKind::insert, q("你好世界"), {}}));
    e.type("!", 2'000'000);
    EXPECT_EQ(e.undoAll(), QStringList({q("x你好世界"), "x"}));
}

TEST(EditorController, AssigningTheTextEmptiesBothStacks)
{
    Editor e("a\nb\nc\nd");
    int notified = 0;
    e->addListener([&notified] { ++notified; });
    e.caret(3, 1);
    e.type("x");
    e->undo();
    // Typing y drops the redo step of x; undoing y then leaves one redo step for setText to clear.
    e.type("y");
    e->undo();
    ASSERT_TRUE(e->canRedo());
    const kit::codeedit::Lines before = e->linesIdentity();
    notified = 0;

    e->setText("new\ntext");
    EXPECT_EQ(notified, 1);
    EXPECT_NE(e->linesIdentity(), before);
    EXPECT_FALSE(e->canUndo());
    EXPECT_FALSE(e->canRedo());
    EXPECT_EQ(e->value().selection, TextSelection::collapsed(1, 4)); // at the end of the text, as before
    e.type("z");
    EXPECT_EQ(e.undoAll(), QStringList({"new\ntext"}));
}

TEST(EditorController, RecorderRunsBeforeOtherListeners)
{
    Editor e("");
    std::vector<std::pair<bool, bool>> seen; // (canUndo, same line list as before)
    kit::codeedit::Lines last = e->linesIdentity();
    const auto id = e->addListener([&] {
        // canUndo is read inside the callback: true on the very first keystroke means the step was
        // recorded before this listener ran.
        seen.emplace_back(e->canUndo(), e->linesIdentity() == last);
        last = e->linesIdentity();
    });
    e.type("a");
    // A caret move notifies too but keeps the same line list, so comparing identities tells it
    // apart from an edit.
    e.caret(0, 0);
    e->removeListener(id);
    e.type("b");
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}}));

    int afterDispose = 0;
    e->addListener([&afterDispose] { ++afterDispose; });
    e->dispose();
    // The code controller still takes input after dispose, but the listener is no longer called.
    e.type("c");
    EXPECT_EQ(afterDispose, 0);
    e->dispose();
}

// Each case sets a selection, runs one operation and expects the given text and selection, exactly
// one step, and an undo that restores both.
TEST(EditorController, EachOperationIsOneStep)
{
    using Operation = std::function<void(EditorController&)>;
    struct Case {
        const char* name;
        const char* text;
        TextSelection before;
        Operation operation;
        QString expected;
        TextSelection after;
    };
    const auto range = [](int baseLine, int baseOffset, int extentLine, int extentOffset) {
        return TextSelection::range({baseLine, baseOffset}, {extentLine, extentOffset});
    };
    const auto caret = TextSelection::collapsed;
    // The expected table comes from the template function, so the table cases check where it is
    // put and where the caret lands, not its markup.
    const QString table = tableTemplate({"A", "B"});
    // Expected offsets count the markup added in front. For the colour, "say " takes 4 characters
    // and the opening span tag 28, so "hi" moves from 4–6 to 32–34. For the link around "this",
    // the address starts after "see [this](" at 11, and its 8 characters end at 19. For the level
    // 2 heading, a selection starting at column 0 stays there while its end moves by 3, from 1 to
    // 4.
    const Case cases[] = {
        {"heading over a selection", "a\nb", range(0, 0, 1, 1), [](auto& c) { c.setHeadingLevel(2); },
         "## a\n## b", range(0, 0, 1, 4)},
        {"heading removed at the caret", "# Title", caret(0, 3), [](auto& c) { c.setHeadingLevel(0); }, "Title",
         caret(0, 5)},
        {"bullets keep blank lines", "x\n\ny", range(2, 1, 0, 0), [](auto& c) { c.toggleLines(LineOp::bullet); },
         "- x\n\n- y", range(0, 0, 2, 3)},
        {"comment on the caret's line", "a\nb", caret(1, 0), [](auto& c) { c.toggleComment("#"); }, "a\n# b",
         caret(1, 3)},
        {"colour on a selection", "say hi", range(0, 4, 0, 6), [](auto& c) { c.setColor(q("#ff0000")); },
         q("say <span style=\"color:#ff0000\">hi</span>"), range(0, 32, 0, 34)},
        {"colour up to the end of the start line", "say hi\nnext", range(0, 4, 1, 2),
         [](auto& c) { c.setColor(q("#ff0000")); }, q("say <span style=\"color:#ff0000\">hi</span>\nnext"),
         range(0, 32, 0, 34)},
        {"bold inside one line", "bold me", range(0, 5, 0, 7), [](auto& c) { c.toggleWrap("**", "**"); },
         "bold **me**", range(0, 7, 0, 9)},
        {"bold over two lines wraps the selected text", "ab\ncd", range(0, 1, 1, 1),
         [](auto& c) { c.toggleWrap("**", "**"); }, "a**b\nc**d", caret(1, 3)},
        {"bold over two lines unwraps it", "a**b\nc**d", range(0, 1, 1, 3), [](auto& c) { c.toggleWrap("**", "**"); },
         "ab\ncd", caret(1, 1)},
        {"insert text", "ab", caret(0, 1), [](auto& c) { c.insertText("![](x.png)"); }, "a![](x.png)b", caret(0, 11)},
        {"link with the placeholder selected", "see ", caret(0, 4), [](auto& c) { c.insertLink("link text"); },
         "see [link text](https://)", range(0, 5, 0, 14)},
        {"link around a selection selects the address", "see this", range(0, 4, 0, 8),
         [](auto& c) { c.insertLink("link text"); }, "see [this](https://)", range(0, 11, 0, 19)},
        {"rule on a blank line", "a\n  ", caret(1, 1), [](auto& c) { c.insertRule(); }, "a\n---\n", caret(2, 0)},
        {"rule after a line", "text", caret(0, 2), [](auto& c) { c.insertRule(); }, "text\n\n---\n", caret(3, 0)},
        {"fence on a blank line", "", caret(0, 0), [](auto& c) { c.insertCodeFence(); }, "```\n\n```", caret(1, 0)},
        {"fence after a line", "code", caret(0, 1), [](auto& c) { c.insertCodeFence(); }, "code\n\n```\n\n```",
         caret(3, 0)},
        {"fence around a selection", "say x = 1 now", range(0, 4, 0, 9), [](auto& c) { c.insertCodeFence(); },
         "say\n\n```\nx = 1\n```\n\nnow", caret(3, 0)},
        {"fence around whole lines", "a\nb", range(0, 0, 1, 1), [](auto& c) { c.insertCodeFence(); },
         "```\na\nb\n```", caret(1, 0)},
        {"table on a blank line", "", caret(0, 0), [](auto& c) { c.insertTable({"A", "B"}); }, table, caret(2, 2)},
        {"table after a line", "x", caret(0, 1), [](auto& c) { c.insertTable({"A", "B"}); }, "x\n\n" + table,
         caret(4, 2)},
        {"indent", "a\nb", range(0, 1, 1, 1), [](auto& c) { c.indent(); }, "  a\n  b", range(0, 3, 1, 3)},
        {"indent up to the start of a line", "a\nb", range(0, 1, 1, 0), [](auto& c) { c.indent(); }, "  a\nb",
         range(0, 3, 1, 0)},
        {"outdent", "   a\n\tb", range(0, 3, 1, 1), [](auto& c) { c.outdent(); }, " a\nb", range(0, 1, 1, 0)},
        {"tidy", "a  \n\n\n\nb", caret(4, 1),
         [](auto& c) { EXPECT_TRUE(c.tidyUp([](const QString& t) { return tidyPlain(t, PageFormat::text()); })); },
         "a\n\nb\n", caret(3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e(q(c.text));
        e->codeController().setSelection(c.before);
        // The view scrolls to the caret through the reveal handler: only after it has heard of the edit,
        // or the caret may lie on a line it does not have yet.
        QStringList heard = e->codeController().lines();
        // The handler below compares heard with the current lines, so it passes only if this
        // listener ran before the reveal.
        e->codeController().addListener([&] { heard = e->codeController().lines(); });
        e->codeController().setRevealHandler([&](auto) { EXPECT_EQ(heard, e->codeController().lines()); });
        c.operation(*e.controller);
        EXPECT_EQ(e->text(), c.expected);
        EXPECT_EQ(e->value().selection, c.after);
        EXPECT_EQ(e->undoStack().size(), 1);
        ASSERT_TRUE(e->undo());
        EXPECT_EQ(e->text(), q(c.text));
        EXPECT_EQ(e->value().selection, c.before);
    }
}

TEST(EditorController, OperationsThatChangeNothingRecordNothing)
{
    Editor e("one\ntwo  ");
    e.select(0, 1, 1, 1);
    e->insertLink("link text"); // a selection over two lines
    EXPECT_EQ(e->text(), "one\ntwo  ");
    // tidyUp reports false when the function returns the text it was given; the trailing spaces
    // stay, so nothing is trimmed on the side.
    EXPECT_FALSE(e->tidyUp([](const QString& text) { return text; }));
    e->setHeadingLevel(0);
    EXPECT_FALSE(e->canUndo());
    EXPECT_EQ(e->text(), "one\ntwo  ");
}

TEST(EditorController, SelectAtAndCurrentHeading)
{
    Editor e("# Top\nbody\n### Last");
    std::vector<kit::codeedit::CaretReveal> reveals;
    e->codeController().setRevealHandler([&reveals](auto how) { reveals.push_back(how); });
    struct Case {
        int line, column, length;
        TextSelection expected;
        int heading;
    };
    // Line and column are clamped, but the end is worked out from the column as passed. Column -2
    // with length 3 ends at 1, so 0–1 is selected; column 4 with length 10 would end at 14 and is
    // cut to 8, the length of "### Last".
    const Case cases[] = {
        {1, 1, 2, TextSelection::range({1, 1}, {1, 3}), 0},
        {1, 9, 3, TextSelection::collapsed(1, 4), 0},  // beyond the line's end: nothing at its end
        {7, 4, 10, TextSelection::range({2, 4}, {2, 8}), 3}, // beyond the last line: the last line
        {-1, -2, 3, TextSelection::range({0, 0}, {0, 1}), 1},
    };
    for (const Case& c : cases) {
        e->selectAt(c.line, c.column, c.length);
        EXPECT_EQ(e->value().selection, c.expected) << c.line << ":" << c.column;
        EXPECT_EQ(e->currentHeading(), c.heading);
    }
    // One reveal per call, the clamped and the empty selections included.
    EXPECT_EQ(reveals, std::vector<kit::codeedit::CaretReveal>(4, kit::codeedit::CaretReveal::centred));
    EXPECT_FALSE(e->canUndo());
}
