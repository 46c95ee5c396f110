/*
 * Drives an editor state on a one-paragraph document and checks its undo history, events,
 * selection and toggled style. The fixture replaces the clock with a plain number, so a test
 * decides whether two edits fall within the merge window by moving now between calls to type. The
 * last test checks the document order of paths and selections without an editor.
 */
#include "kit/richtext/model/editor_state.h"
#include "kit/richtext/model/node_builders.h"

#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

struct Fixture {
    qint64 now = 0;
    EditorState state;

    // The clock lambda reads now through this, so now is declared before state and is already set
    // when the undo manager is built. The merge window is 1000.
    Fixture() : state(document(), UndoManager([this] { return now; }, 1000)) {}

    static std::unique_ptr<Document> document()
    {
        NodeList blocks;
        blocks.push_back(paragraphNode(Delta("ab")));
        return std::make_unique<Document>(std::move(blocks));
    }

    void type(const QString& text, bool skipDebounce = false)
    {
        Transaction transaction = state.transaction();
        // The length is taken before the insert: text goes to the end of the block and the caret
        // right behind it, so "c" after "ab" moves the caret to offset 3.
        const int at = state.document().nodeAt({0})->delta().length();
        transaction.insertText({0}, at, text);
        transaction.setAfterSelection(Selection::collapsed({{0}, at + int(text.size())}));
        state.apply(transaction, {}, skipDebounce);
    }

    QString text() const { return state.document().nodeAt({0})->delta().plainText(); }
};

} // namespace

TEST(RichTextEditorState, SuccessiveTransactionsMergeWithinTheWindow)
{
    Fixture f;
    f.type("c");
    f.now += 500;
    f.type("d");
    f.now += 1001;
    f.type("e");
    // "d" comes 500 after "c" and joins its item; "e" comes 1001 after "d" and starts the second
    // one.
    EXPECT_EQ(f.state.undoManager().undoStack().size(), 2);
    ASSERT_TRUE(f.state.undo());
    EXPECT_EQ(f.text(), "abcd");
    ASSERT_TRUE(f.state.undo());
    EXPECT_EQ(f.text(), "ab");
    EXPECT_FALSE(f.state.undo());
    ASSERT_TRUE(f.state.redo());
    EXPECT_EQ(f.text(), "abcd");
    // Redo also restores the selection stored with the transaction: the caret behind "abcd".
    EXPECT_EQ(f.state.selection(), Selection::collapsed({{0}, 4}));
    // Recording a new change drops what could be redone.
    f.type("x");
    EXPECT_FALSE(f.state.undoManager().canRedo());
}

TEST(RichTextEditorState, SealAndSkippedDebounceStartNewItems)
{
    Fixture f;
    f.type("c");
    f.state.undoManager().seal();
    f.type("d", true);
    f.type("e");
    // The clock stands still, so time alone would merge all three. The seal closes the item of
    // "c", and the skipped debounce keeps "d" apart from the "e" after it too.
    EXPECT_EQ(f.state.undoManager().undoStack().size(), 3);
    // A transaction kept out of the history neither records nor seals.
    Fixture g;
    g.type("c");
    Transaction layout = g.state.transaction();
    layout.updateAttributes({0}, {{"width", 10.0}});
    g.state.apply(layout, {false});
    g.type("d");
    EXPECT_EQ(g.state.undoManager().undoStack().size(), 1);
}

TEST(RichTextEditorState, RedoItemsHoldTheInverseOfTheUndoneOperations)
{
    Fixture f;
    f.type("c");
    f.state.undo();
    const UndoItem& redo = f.state.undoManager().redoStack().last();
    // The redo item's own operations lead from "abc" back to "ab"; inverting them gives the change
    // to replay.
    const QList<Operation> forward = UndoManager::inverted(redo.operations);
    const auto& update = std::get<UpdateAttributes>(forward.front());
    EXPECT_EQ(Delta::fromValue(update.newAttributes.value("delta")), Delta("abc"));
}

TEST(RichTextEditorState, EventsSelectionAndToggledStyle)
{
    Fixture f;
    QStringList seen;
    // The text is read inside the slot, so the list shows that the first event still sees the old
    // text.
    QObject::connect(&f.state, &EditorState::transactionEvent, [&](TransactionTime time, const Transaction&) {
        seen.append(time == TransactionTime::before ? QStringLiteral("before:") + f.text()
                                                    : QStringLiteral("after:") + f.text());
    });
    f.state.setSelection(Selection::collapsed({{0}, 2}));
    // Set after the selection, because moving the caret clears the toggled style.
    f.state.setToggledStyle("bold", true);
    EXPECT_EQ(f.state.toggledStyle().value("bold"), Value(true));
    f.type("c");
    EXPECT_EQ(seen, (QStringList{"before:ab", "after:abc"}));
    EXPECT_TRUE(f.state.toggledStyle().isEmpty()); // the caret moved
    f.state.setSelection(Selection::single({0}, 0, 1), SelectionReason::searchHighlight,
                         {{"selectionExtraInfoDisableToolbar", true}});
    EXPECT_EQ(f.state.selectionReason(), SelectionReason::searchHighlight);
    EXPECT_TRUE(f.state.selectionExtraInfo().value("selectionExtraInfoDisableToolbar").isTrue());
}

TEST(RichTextPosition, DocumentOrder)
{
    // An ancestor comes before its descendants; otherwise the first differing index decides, so
    // {0, 5} is before {1}.
    EXPECT_LT(comparePaths({0}, {0, 0}), 0);
    EXPECT_LT(comparePaths({0, 5}, {1}), 0);
    const Selection backward{{{2}, 1}, {{0, 1}, 3}};
    EXPECT_FALSE(backward.isForward());
    EXPECT_EQ(backward.normalized().start, (Position{{0, 1}, 3}));
}
