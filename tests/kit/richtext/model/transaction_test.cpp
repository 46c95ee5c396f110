/*
 * Checks that edits built in a transaction can be predicted, applied, undone and redone without
 * loss. The builders work on the transaction's own view of the document, so a later edit sees the
 * earlier ones, while the editor's document stays as it was until apply. One test does this with
 * seeded random edits; the others pin down how edits combine, how ids survive, what is refused and
 * how a table is laid out.
 */
#include "kit/richtext/model/editor_state.h"
#include "kit/richtext/model/node_builders.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace velumo::kit::richtext;

namespace {

NodePtr paragraph(const QString& text)
{
    return paragraphNode(Delta(text));
}

// The paths are {0} "first", {1} "parent" with {1, 0} "child", {2} a divider without text, and {3}
// "last". The tests below rely on them.
std::unique_ptr<Document> sampleDocument()
{
    NodeList blocks;
    blocks.push_back(paragraph("first"));
    NodeList items;
    items.push_back(Node::create("bulleted_list", {{"delta", Delta("child").toValue()}}));
    blocks.push_back(Node::create("bulleted_list", {{"delta", Delta("parent").toValue()}}, std::move(items)));
    blocks.push_back(Node::create("divider"));
    blocks.push_back(paragraph("last"));
    return std::make_unique<Document>(std::move(blocks));
}

// Every path of the document's nodes below the root, in document order.
void collectPaths(const Node& node, QList<Path>& out)
{
    for (const NodePtr& child : node.children()) {
        out.append(child->path());
        collectPaths(*child, out);
    }
}

// One random operation built through the transaction's own builders.
void randomEdit(Transaction& transaction, QRandomGenerator& random)
{
    QList<Path> paths;
    // Collected from the transaction's view, not the editor's document, so a node deleted earlier
    // in the same transaction is not picked again.
    collectPaths(*transaction.nodeAt({}), paths);
    const auto pick = [&] { return paths[int(random.bounded(int(paths.size())))]; };
    // Earlier deletes can leave no node at all. Only an insert is possible then, as pick needs at
    // least one path.
    switch (paths.isEmpty() ? 0 : random.bounded(7)) {
    case 0: {
        const Path at = paths.isEmpty() ? Path{0} : pathWithOffset(pick(), int(random.bounded(2)));
        transaction.insertNode(at, paragraph(QStringLiteral("new %1").arg(random.bounded(100))));
        break;
    }
    case 1:
        // The count can run past the last sibling, which the builder has to cope with.
        transaction.deleteNodes(pick(), 1 + int(random.bounded(2)));
        break;
    case 2:
        // The offset can lie beyond the text, for instance 7 in "last", and the picked node can be
        // the divider, which has no text.
        transaction.insertText(pick(), int(random.bounded(8)), "xy", random.bounded(2) ? Attributes{{"bold", true}}
                                                                                       : Attributes{});
        break;
    case 3:
        // A length of 0 is possible too, which deletes nothing.
        transaction.deleteText(pick(), int(random.bounded(6)), int(random.bounded(4)));
        break;
    case 4:
        transaction.formatText(pick(), int(random.bounded(4)), int(random.bounded(6)),
                               {{"italic", random.bounded(2) ? Value(true) : Value()}});
        break;
    case 5:
        transaction.updateAttributes(pick(), {{"level", int(random.bounded(3))}, {"checked", random.bounded(2) == 1}});
        break;
    default:
        transaction.updateType(pick(), random.bounded(2) ? "heading" : "quote");
        break;
    }
}

} // namespace

TEST(RichTextTransaction, RandomTransactionsAndTheirInversionsRestoreTheDocument)
{
    // The seed fixes the whole run, so the seed in a failure message is enough to repeat it.
    for (quint32 seed = 1; seed <= 60; ++seed) {
        QRandomGenerator random(seed);
        // Captured by reference in the clock, so it has to outlive the state declared below.
        qint64 now = 0;
        EditorState state(sampleDocument(), UndoManager([&now] { return now; }));
        const std::unique_ptr<Document> original = state.document().clone();
        for (int step = 0; step < 6; ++step) {
            Transaction transaction = state.transaction();
            const int edits = 1 + int(random.bounded(4));
            for (int i = 0; i < edits; ++i)
                randomEdit(transaction, random);
            // What the builders saw is what applying gives.
            const NodePtr predicted = transaction.nodeAt({})->clone();
            // The prediction above is a clone taken before this call, so it cannot pick up
            // anything that apply does.
            state.apply(transaction);
            ASSERT_TRUE(state.document().root().sameTree(*predicted)) << "seed " << seed;
            now += random.bounded(2) ? 10 : 5000; // some steps merge into one undo item
        }
        // Kept as the goal of the redo loop, since the undo loop takes the state back to the
        // original.
        const std::unique_ptr<Document> edited = state.document().clone();
        // undo returns false once the history is empty, which ends the loop; the redo loop below
        // ends the same way.
        while (state.undo()) {
        }
        EXPECT_TRUE(state.document().sameContent(*original))
            << "seed " << seed << ": " << state.document().root().debugText().toStdString();
        while (state.redo()) {
        }
        EXPECT_TRUE(state.document().sameContent(*edited)) << "seed " << seed;
    }
}

TEST(RichTextTransaction, BuildersComposeEditsOfOneNode)
{
    EditorState state(sampleDocument());
    Transaction transaction = state.transaction();
    transaction.insertText({0}, 5, " line");
    transaction.formatText({0}, 0, 5, {{"bold", true}});
    transaction.deleteText({0}, 0, 1);
    // "first" becomes "first line", then its first 5 characters turn bold, then the leading "f"
    // goes. The three edits fold into one update that keeps the oldest old value and the newest
    // new one.
    ASSERT_EQ(transaction.operations().size(), 1);
    const auto& update = std::get<UpdateAttributes>(transaction.operations().front());
    EXPECT_EQ(Delta::fromValue(update.oldAttributes.value("delta")), Delta("first"));
    EXPECT_EQ(Delta::fromValue(update.newAttributes.value("delta")).plainText(), "irst line");
    // Nothing changed until applied; an edit that changes nothing records nothing.
    EXPECT_EQ(state.document().nodeAt({0})->delta(), Delta("first"));
    Transaction noop = state.transaction();
    // A null value removes an attribute; this one is not there, so nothing changes. The divider
    // likewise already has the type it is given.
    noop.updateAttributes({2}, {{"absent", nullptr}});
    noop.updateType({2}, "divider");
    EXPECT_TRUE(noop.isEmpty());
}

TEST(RichTextTransaction, DeletedNodesComeBackWithTheirIdsOnUndo)
{
    EditorState state(sampleDocument());
    // The ids are read first, because the nodes are gone from the document after the delete.
    const NodeId parentId = state.document().nodeAt({1})->id();
    const NodeId childId = state.document().nodeAt({1, 0})->id();
    Transaction transaction = state.transaction();
    transaction.deleteNode({1});
    state.apply(transaction);
    // Deleting the parent takes its child out of the lookup by id as well.
    EXPECT_EQ(state.document().nodeById(childId), nullptr);
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.document().nodeAt({1})->id(), parentId);
    // Compares pointers: the lookup by id must find the very node that sits in the tree again.
    EXPECT_EQ(state.document().nodeById(childId), state.document().nodeAt({1, 0}));
    // New nodes never take an id seen before.
    EXPECT_GT(Node::create("paragraph")->id(), childId);
}

TEST(RichTextTransaction, InvalidPathsAndDuplicateIdsAreRefused)
{
    EditorState state(sampleDocument());
    Transaction transaction = state.transaction();
    // The builders check paths as they are called: there are only four top-level blocks, and {0,
    // 0} does not exist, so nothing can be inserted below it.
    EXPECT_THROW(transaction.deleteNode({9}), DocumentError);
    EXPECT_THROW(transaction.insertNode({0, 0, 5}, paragraph("x")), DocumentError);
    Transaction duplicate = state.transaction();
    // The clone keeps the id of the node at {3}, which is still in the document. Adding the
    // operation raises nothing yet; the clash is found when it is applied.
    duplicate.add(InsertNodes{{0}, {NodeSnapshot(state.document().nodeAt({3})->clone())}});
    EXPECT_THROW(state.apply(duplicate), DocumentError);
}

TEST(RichTextTransaction, TableBuilderMakesCellsInReadingOrder)
{
    // The input goes by column, and the second column is one cell short, so the table must fill
    // the gap with an empty paragraph to reach 2 * 2 = 4 cells.
    std::vector<NodeList> columns(2);
    columns[0].push_back(paragraph("h1"));
    columns[0].push_back(paragraph("a"));
    columns[1].push_back(paragraph("h2"));
    const NodePtr table = tableNode(std::move(columns));
    EXPECT_EQ(table->attribute("colsLen"), Value(2));
    EXPECT_EQ(table->attribute("rowsLen"), Value(2));
    ASSERT_EQ(table->childCount(), 4);
    // Children are numbered row * 2 + column, so child 3 is row 1, column 1, the filled-in cell.
    EXPECT_EQ(table->child(3)->attribute("colPosition"), Value(1));
    EXPECT_EQ(table->child(3)->attribute("rowPosition"), Value(1));
    EXPECT_EQ(table->child(3)->child(0)->delta().plainText(), "");
    // Row by row: the header's cells, then the body row's.
    EXPECT_EQ(table->child(1)->child(0)->delta().plainText(), "h2");
    EXPECT_EQ(table->child(2)->child(0)->delta().plainText(), "a");
}
