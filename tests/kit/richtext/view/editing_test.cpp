/*
 * Drives the editing commands directly on an editor state, with no widget or key events. The
 * pattern is to build a small document, set a selection, run one command or several, and then read
 * back texts, node types and the selection by path. Paths shift as blocks are removed, split or
 * lifted, so the same path may name another node after a command. The last test needs no state at
 * all: it computes list numbers straight from a document.
 */
#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/clipboard.h"
#include "kit/richtext/view/components/list_components.h"
#include "kit/richtext/view/editing.h"

#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

// The text is stored as a value under the "delta" attribute, which is where Node::delta() finds it
// again.
NodePtr block(const QString& type, const QString& text, NodeList children = {})
{
    return Node::create(type, {{QStringLiteral("delta"), Delta(text).toValue()}}, std::move(children));
}

// Builds a list from one to three nodes; an argument left null is skipped.
NodeList nodes(NodePtr a, NodePtr b = {}, NodePtr c = {})
{
    NodeList list;
    // Iterating over the addresses lets the parameters themselves be moved from.
    for (NodePtr* node : {&a, &b, &c}) {
        if (*node)
            list.push_back(std::move(*node));
    }
    return list;
}

QString text(const EditorState& state, const Path& path)
{
    const Node* node = state.document().nodeAt(path);
    return node ? node->delta().plainText() : QStringLiteral("<none>");
}

} // namespace

TEST(RichTextEditing, DeletingIntoANestedItemKeepsItsLaterSiblings)
{
    NodeList children = nodes(block("bulleted_list", "ef"), block("bulleted_list", "gh"));
    EditorState state(std::make_unique<Document>(
        nodes(block("paragraph", "ab"), block("bulleted_list", "cd", std::move(children)), block("paragraph", "ij"))));
    // The selection runs from after "a" to after "e" in the first nested item. What remains is "a"
    // + "f"; the item "cd" lies wholly inside and goes, and "gh" has to find a new parent.
    state.setSelection(Selection{{{0}, 1}, {{1, 0}, 1}});
    ASSERT_TRUE(editing::deleteSelection(state));
    ASSERT_EQ(state.document().blocks().size(), 2u);
    EXPECT_EQ(text(state, {0}), "af");
    EXPECT_EQ(text(state, {0, 0}), "gh");
    // "ij" moves up from {2} to {1} because the list item before it is gone.
    EXPECT_EQ(text(state, {1}), "ij");
    EXPECT_EQ(state.selection(), Selection::collapsed({{0}, 1}));
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(text(state, {1, 1}), "gh");
}

TEST(RichTextEditing, BackspaceOutdentsNestedItemsAndMergeLiftsChildren)
{
    NodeList children = nodes(block("bulleted_list", "b"), block("bulleted_list", "c"));
    EditorState state(std::make_unique<Document>(nodes(block("bulleted_list", "a", std::move(children)))));
    state.setSelection(Selection::collapsed({{0, 0}, 0}));
    ASSERT_TRUE(editing::deleteBackward(state));
    // "b" follows "a" and takes "c" along as its child.
    EXPECT_EQ(text(state, {1}), "b");
    EXPECT_EQ(text(state, {1, 0}), "c");
    // Backspace at the start of a list item goes in steps: the first moved "b" from {0, 0} to {1},
    // this one makes it a paragraph, and only the third merges it into "a".
    ASSERT_TRUE(editing::deleteBackward(state));
    EXPECT_EQ(state.document().nodeAt({1})->type(), "paragraph");
    ASSERT_TRUE(editing::deleteBackward(state));
    EXPECT_EQ(text(state, {0}), "ab");
    // The merged paragraph is gone, so its child "c" is lifted to the top level in its place.
    EXPECT_EQ(text(state, {1}), "c");
    EXPECT_EQ(state.selection(), Selection::collapsed({{0}, 1}));
}

TEST(RichTextEditing, EnterAtTheStartOpensAnEmptyBlockAboveAndKeepsTheNode)
{
    EditorState state(std::make_unique<Document>(nodes(block("todo_list", "task"))));
    // The id is noted before the split to tell which of the two blocks is the original node
    // afterwards.
    const NodeId id = state.document().nodeAt({0})->id();
    state.setSelection(Selection::collapsed({{0}, 0}));
    ASSERT_TRUE(editing::splitBlock(state));
    EXPECT_EQ(text(state, {0}), "");
    EXPECT_EQ(state.document().nodeAt({0})->type(), "todo_list");
    // The new empty block goes in above, so the original node with its id and text moves to {1}
    // and the caret moves with it.
    EXPECT_EQ(state.document().nodeAt({1})->id(), id);
    EXPECT_EQ(state.selection(), Selection::collapsed({{1}, 0}));
}

TEST(RichTextEditing, WordDeletionAndGraphemes)
{
    EditorState state(std::make_unique<Document>(nodes(block("paragraph", QString::fromUtf8("one two  e\u0301")))));
    // Offset 11 is the end: ten units up to and including "e", plus one for the combining accent.
    state.setSelection(Selection::collapsed({{0}, 11}));
    // The accent goes with its letter.
    ASSERT_TRUE(editing::deleteBackward(state));
    EXPECT_EQ(text(state, {0}), "one two  ");
    ASSERT_TRUE(editing::deleteBackward(state, editing::Unit::word));
    // One word deletion takes the two trailing spaces together with "two", but leaves the space
    // before the word.
    EXPECT_EQ(text(state, {0}), "one ");
}

TEST(RichTextEditing, MarksAcrossBlocksAndTheirActiveState)
{
    EditorState state(std::make_unique<Document>(nodes(block("paragraph", "abc"), block("paragraph", "def"))));
    // Covers "bc" in the first block and "de" in the second, so the "a" and the "f" must stay
    // unmarked.
    state.setSelection(Selection{{{0}, 1}, {{1}, 2}});
    EXPECT_FALSE(editing::isMarkActive(state, "italic"));
    ASSERT_TRUE(editing::toggleMark(state, "italic"));
    EXPECT_TRUE(editing::isMarkActive(state, "italic"));
    EXPECT_FALSE(state.document().nodeAt({0})->delta().attributesAt(0).contains("italic"));
    EXPECT_TRUE(state.document().nodeAt({1})->delta().attributesAt(1).value("italic").isTrue());
    EXPECT_FALSE(state.document().nodeAt({1})->delta().attributesAt(2).contains("italic"));
    // Not editable: nothing changes.
    state.setEditable(false);
    EXPECT_FALSE(editing::toggleMark(state, "italic"));
    EXPECT_FALSE(editing::insertText(state, "x"));
}

TEST(RichTextEditing, PastedLinesStayInsideATableCell)
{
    std::vector<NodeList> columns(1);
    columns[0].push_back(paragraphNode(Delta(QStringLiteral("cell"))));
    EditorState state(std::make_unique<Document>(nodes(tableNode(std::move(columns)))));
    // The path reads table 0, cell 0, paragraph 0, and offset 4 is the end of "cell".
    state.setSelection(Selection::collapsed({{0, 0, 0}, 4}));
    ASSERT_TRUE(editing::pastePlainText(state, "\nx"));
    // The line feed stays in the paragraph's text; pasting into a plain paragraph outside a table
    // would make new blocks instead.
    EXPECT_EQ(text(state, {0, 0, 0}), "cell\nx");
    EXPECT_EQ(state.document().blocks().size(), 1u);
    // A selection across cells removes text only; the table keeps its cells.
    std::vector<NodeList> two(2);
    two[0].push_back(paragraphNode(Delta(QStringLiteral("left"))));
    two[1].push_back(paragraphNode(Delta(QStringLiteral("right"))));
    EditorState table(std::make_unique<Document>(nodes(tableNode(std::move(two)))));
    // From after "le" in the first cell to after "ri" in the second: each cell loses its selected
    // part, and the two rests are not joined.
    table.setSelection(Selection{{{0, 0, 0}, 2}, {{0, 1, 0}, 2}});
    ASSERT_TRUE(editing::deleteSelection(table));
    EXPECT_EQ(text(table, {0, 0, 0}), "le");
    EXPECT_EQ(text(table, {0, 1, 0}), "ght");
    // As plain text the cells of a row are joined by a tab.
    EXPECT_EQ(selectedPlainText(table.document(), Selection{{{0, 0, 0}, 0}, {{0, 1, 0}, 3}}), "le\tght");
}

TEST(RichTextLists, NumbersCountOnFromTheFirstItemOfARun)
{
    NodeList blocks;
    // Without a number the attribute is left out altogether, which is a different case from
    // storing some default.
    const auto item = [](std::optional<int> number) {
        Attributes attributes{{QStringLiteral("delta"), Delta(QStringLiteral("item")).toValue()}};
        if (number)
            attributes.set(QStringLiteral("number"), *number);
        return Node::create(QStringLiteral("numbered_list"), attributes);
    };
    blocks.push_back(item(3));
    blocks.push_back(item(1));
    blocks.push_back(block(QStringLiteral("paragraph"), QStringLiteral("between")));
    blocks.push_back(item(std::nullopt));
    blocks.push_back(item(7));
    const Document document(std::move(blocks));
    QList<int> numbers;
    // Index 2 is the paragraph between the two runs, so it is skipped.
    for (const int index : {0, 1, 3, 4})
        numbers.append(numberedItemNumber(*document.nodeAt({index}), index));
    // Only the first item's number counts: 3 is followed by 4 although that item says 1. The
    // paragraph ends the run, the next one starts at 1 for want of a number, and the stored 7 is
    // ignored in favour of 2.
    EXPECT_EQ(numbers, (QList<int>{3, 4, 1, 2}));
}
