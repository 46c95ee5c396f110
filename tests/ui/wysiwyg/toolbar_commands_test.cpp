/*
 * Runs the rich-text toolbar's commands directly on editor states built in memory, with no widget
 * or window. A test builds its blocks, sets a selection, calls a command and compares the document
 * as short text: shape() for top-level blocks and their attributes, runs() for the styled pieces
 * inside one block. The commands read the selection held by the state, so it has to be set before
 * the call, and several checks build on the document and selection that earlier steps of the same
 * test left behind. Labels and mark states are checked the same way, as values read back from a
 * state or a block.
 */
#include "ui/wysiwyg/toolbar_commands.h"

#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/editing.h"
#include "l10n/l.h"
#include "support/qt_print.h"
#include "ui/wysiwyg/rich_states.h"

#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;
using velumo::test::block;
using velumo::test::shape;
using velumo::test::stateOf;

namespace {

rt::NodePtr paragraph(const QString& text)
{
    return block(QStringLiteral("paragraph"), rt::Delta(text));
}

// Text number i becomes the top-level block at path {i}, which is what the selections in the tests
// count on.
std::unique_ptr<rt::EditorState> paragraphs(const QStringList& texts)
{
    rt::NodeList nodes;
    for (const QString& text : texts)
        nodes.push_back(paragraph(text));
    return stateOf(std::move(nodes));
}

// The runs of a block as "text{key=value,…}".
QStringList runs(const rt::EditorState& state, int index)
{
    QStringList out;
    // The delta is kept in a local so that it outlives the loop, even if inserts() refers into it.
    const rt::Delta delta = state.document().blocks().at(size_t(index))->delta();
    for (const rt::TextInsert& insert : delta.inserts()) {
        QStringList attributes;
        for (const auto& [key, value] : insert.attributes)
            attributes.append(key + QLatin1Char('=') + value.debugText());
        // A run without attributes still prints empty braces, and each run is its own entry, so
        // the list also shows whether neighbouring runs were merged: "alpha beta{}" is one run,
        // not two.
        out.append(insert.text + QLatin1Char('{') + attributes.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    return out;
}

} // namespace

// Text before and after the selection stays behind as paragraphs of its own, without the blanks
// next to the cut, and the selected parts become lines of one code block.
TEST(CodeBlockButton, GathersTheSelectedPartsKeepingTrimmedHeadAndTail)
{
    struct Case {
        const char* name;
        rt::Selection selection;
        QStringList blocks;
        // The collapsed selection expected afterwards, at the end of the gathered code. In the
        // first case "one two", a line break and "three four" make 7 + 1 + 10 = 18, in block 1
        // because the head "Intro" stays in block 0. With whole blocks it is 14 + 1 + 16 = 31, in
        // block 0 as no head is left.
        rt::Position caret;
    };
    // Block 0 "Intro  one two", block 1 "three four   end".
    const Case cases[] = {
        {"middle of one paragraph to the middle of the next", {{{0}, 7}, {{1}, 10}},
         {"paragraph:Intro", "velumo_code:one two\nthree four language=\"\"", "paragraph:end"}, {{1}, 18}},
        {"backwards selection, same result", {{{1}, 10}, {{0}, 7}},
         {"paragraph:Intro", "velumo_code:one two\nthree four language=\"\"", "paragraph:end"}, {{1}, 18}},
        {"whole blocks: no head, no tail", {{{0}, 0}, {{1}, 16}},
         {"velumo_code:Intro  one two\nthree four   end language=\"\""}, {{0}, 31}},
        {"inside one block", rt::Selection::single({0}, 7, 10),
         {"paragraph:Intro", "velumo_code:one language=\"\"", "paragraph:two", "paragraph:three four   end"}, {{1}, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command rewrites the document, so each case starts from new blocks.
        auto state = paragraphs({"Intro  one two", "three four   end"});
        state->setSelection(c.selection);
        codeBlock(*state);
        EXPECT_EQ(shape(*state), c.blocks);
        // The next line dereferences the optional selection, so a missing one has to end the test
        // here.
        ASSERT_TRUE(state->selection());
        EXPECT_EQ(*state->selection(), rt::Selection::collapsed(c.caret)) << rt::debugText(*state->selection()).toStdString();
        // A single undo must bring back both paragraphs, including the blanks trimmed at the cuts,
        // so the whole change has to be one undo step.
        state->undo();
        EXPECT_EQ(shape(*state), (QStringList{"paragraph:Intro  one two", "paragraph:three four   end"}));
    }
}

TEST(CodeBlockButton, ACaretOrMixedBlocksToggleTheCurrentBlock)
{
    auto state = paragraphs({"alpha", "beta"});
    state->setSelection(rt::Selection::collapsed({{0}, 2}));
    codeBlock(*state);
    EXPECT_EQ(shape(*state), (QStringList{"velumo_code:alpha language=\"\"", "paragraph:beta"}));
    // The second call relies on the selection left by the first; it turns the block back and drops
    // the language attribute with it.
    codeBlock(*state);
    EXPECT_EQ(shape(*state), (QStringList{"paragraph:alpha", "paragraph:beta"}));

    // A list item with a nested item: gathering would take its child along, so the blocks are turned.
    rt::NodeList children;
    children.push_back(block(QStringLiteral("bulleted_list"), rt::Delta(QStringLiteral("child"))));
    rt::NodeList nodes;
    nodes.push_back(paragraph(QStringLiteral("first")));
    // Built with Node::create because block() takes no children.
    nodes.push_back(rt::Node::create(QStringLiteral("bulleted_list"),
                                     {{QStringLiteral("delta"), rt::Delta(QStringLiteral("item")).toValue()}},
                                     std::move(children)));
    auto nested = stateOf(std::move(nodes));
    // The range starts and ends inside the texts, yet both blocks are turned whole: "first" is not
    // split after its "f", as gathering would do.
    nested->setSelection(rt::Selection{{{0}, 1}, {{1}, 2}});
    codeBlock(*nested);
    EXPECT_EQ(shape(*nested), (QStringList{"velumo_code:first language=\"\"", "velumo_code:item language=\"\""}));
    // shape() lists top-level blocks only, so the nested item's survival needs its own check.
    EXPECT_EQ(nested->document().blocks().at(1)->childCount(), 1);
}

TEST(ToolbarMarks, ActiveOnEveryRunOfARangeOrAtTheCaret)
{
    const rt::Attributes bold{{QStringLiteral("bold"), true}};
    // The offsets below count through these runs: "bold" is 0 to 4, " plain" 4 to 10, " off" 10 to
    // 14 and " wiki" 14 to 19.
    rt::Delta mixed;
    mixed.append(QStringLiteral("bold"), bold);
    mixed.append(QStringLiteral(" plain"));
    mixed.append(QStringLiteral(" off"), {{QStringLiteral("bold"), false}});
    mixed.append(QStringLiteral(" wiki"), {{QStringLiteral("wiki"), QStringLiteral("wiki")}});
    rt::NodeList nodes;
    nodes.push_back(block(QStringLiteral("paragraph"), mixed));
    nodes.push_back(block(QStringLiteral("paragraph"), rt::Delta(QStringLiteral("more bold"), bold)));
    auto state = stateOf(std::move(nodes));

    struct Case {
        const char* name;
        std::optional<rt::Selection> selection;
        const char* key;
        bool active;
    };
    // A range is active only if all its runs carry the mark, while a caret looks at the character
    // before it. At the start of block 1 there is none, so the mark is off although bold text
    // follows.
    const Case cases[] = {
        {"no selection", std::nullopt, "bold", false},
        {"range inside the bold run", rt::Selection::single({0}, 0, 4), "bold", true},
        {"range over bold and plain", rt::Selection::single({0}, 2, 7), "bold", false},
        {"a false value is off", rt::Selection::single({0}, 11, 14), "bold", false},
        {"caret after a bold character", rt::Selection::collapsed({{0}, 3}), "bold", true},
        {"caret at the block start", rt::Selection::collapsed({{1}, 0}), "bold", false},
        {"a wiki target counts as set", rt::Selection::single({0}, 15, 19), "wiki", true},
        {"range across blocks", rt::Selection{{{0}, 1}, {{1}, 4}}, "bold", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->setSelection(c.selection);
        EXPECT_EQ(markActive(*state, QString::fromLatin1(c.key)), c.active);
    }
    // The pending style wins at a caret: right after a toggle, before anything is typed.
    state->setSelection(rt::Selection::collapsed({{0}, 6}));
    // Offset 6 follows the "p" of " plain", so the mark is off until the toggle below, and the
    // change can only come from the pending style.
    EXPECT_FALSE(markActive(*state, QStringLiteral("bold")));
    state->setToggledStyle(QStringLiteral("bold"), true);
    EXPECT_TRUE(markActive(*state, QStringLiteral("bold")));
}

TEST(ToolbarSizesAndColours, StoredOnTheSelectedTextAndReadBack)
{
    const L& en = L::forLanguage(QStringLiteral("en"));
    auto state = paragraphs({"alpha beta", "gamma"});
    state->setSelection(rt::Selection::single({0}, 0, 5));
    // The scale is stored as a size of 15 times its value: 1.25 gives 18.75, and 0.875 further
    // down gives 13.125. These numbers are exact in binary, so reading the scale back can be
    // compared with plain equality.
    setFontScale(*state, 1.25);
    EXPECT_EQ(runs(*state, 0), (QStringList{"alpha{font_size=18.75}", " beta{}"}));
    EXPECT_EQ(fontSizeLabel(en, currentScale(*state)), "Large");
    state->setSelection(rt::Selection::collapsed({{0}, 3}));
    EXPECT_EQ(currentScale(*state), 1.25);
    state->setSelection(rt::Selection::collapsed({{0}, 7}));
    EXPECT_EQ(currentScale(*state), 1.0);
    // Across two blocks the size always reads Normal.
    state->setSelection(rt::Selection{{{0}, 0}, {{1}, 2}});
    EXPECT_EQ(fontSizeLabel(en, currentScale(*state)), "Normal");

    state->setSelection(rt::Selection::single({0}, 0, 10));
    // The range covers a sized and an unsized run; both take the new size and merge into one.
    setFontScale(*state, 0.875);
    EXPECT_EQ(runs(*state, 0), (QStringList{"alpha beta{font_size=13.125}"}));
    // Scale 1.0 removes the attribute instead of storing a size of 15.
    setFontScale(*state, 1.0);
    EXPECT_EQ(runs(*state, 0), (QStringList{"alpha beta{}"}));
    EXPECT_EQ(fontSizeLabel(en, 1.1), "Normal");
    EXPECT_EQ(fontSizeLabel(L::forLanguage(QStringLiteral("zh")), 1.5), "特大");

    // The range passed in decides, not the state's selection, which still covers 0 to 10: only
    // "beta" is coloured. The "#" of the colour is stored as "0xff".
    setTextColor(*state, QStringLiteral("#ba3728"), rt::Selection::single({0}, 6, 10));
    EXPECT_EQ(runs(*state, 0), (QStringList{"alpha {}", "beta{font_color=\"0xffba3728\"}"}));
    // No colour removes the attribute, and the range may include text that had none.
    setTextColor(*state, std::nullopt, rt::Selection::single({0}, 0, 10));
    EXPECT_EQ(runs(*state, 0), (QStringList{"alpha beta{}"}));
}

TEST(ToolbarLinks, InsertedAtTheCaretAndToggledOnARange)
{
    auto state = paragraphs({"see  now", "Ideas and more"});
    // Offset 4 lies between the two blanks of "see  now"; the five letters inserted there move the
    // caret to 9.
    state->setSelection(rt::Selection::collapsed({{0}, 4}));
    EXPECT_TRUE(insertWikiLink(*state, QStringLiteral("Ideas")));
    EXPECT_EQ(runs(*state, 0), (QStringList{"see {}", "Ideas{wiki=\"Ideas\"}", " now{}"}));
    EXPECT_EQ(*state->selection(), rt::Selection::collapsed({{0}, 9}));
    // Typing goes on after the link, not inside it.
    EXPECT_TRUE(rt::editing::insertText(*state, QStringLiteral(",")));
    EXPECT_EQ(runs(*state, 0), (QStringList{"see {}", "Ideas{wiki=\"Ideas\"}", ", now{}"}));

    // A selected word (surrounding blanks trimmed from the target) becomes a link to itself…
    state->setSelection(rt::Selection::single({1}, 0, 6));
    EXPECT_TRUE(toggleWikiLink(*state));
    EXPECT_EQ(runs(*state, 1), (QStringList{"Ideas {wiki=\"Ideas\"}", "and more{}"}));
    // … and a selection that is all link loses it.
    state->setSelection(rt::Selection::single({0}, 4, 9));
    EXPECT_TRUE(toggleWikiLink(*state));
    EXPECT_EQ(runs(*state, 0), (QStringList{"see Ideas, now{}"}));
    // Blank text is not linked.
    state->setSelection(rt::Selection::single({0}, 3, 4));
    EXPECT_FALSE(toggleWikiLink(*state));
}

TEST(ToolbarBlocks, TogglesAndInsertionsAfterTheCurrentBlock)
{
    rt::NodeList nodes;
    nodes.push_back(paragraph(QStringLiteral("alpha")));
    nodes.push_back(block(QStringLiteral("todo_list"), rt::Delta(QStringLiteral("task")),
                          {{QStringLiteral("checked"), true}}));
    auto state = stateOf(std::move(nodes));
    const rt::Attributes unchecked{{QStringLiteral("checked"), false}};
    state->setSelection(rt::Selection::collapsed({{1}, 1}));
    // The block is checked and the attributes passed say unchecked, yet it counts as the same type
    // and goes back to a paragraph, losing "checked".
    toggleBlock(*state, QStringLiteral("todo_list"), unchecked);
    state->setSelection(rt::Selection::collapsed({{0}, 1}));
    toggleBlock(*state, QStringLiteral("todo_list"), unchecked);
    EXPECT_EQ(shape(*state), (QStringList{"todo_list:alpha checked=false", "paragraph:task"}));

    const rt::Selection caret = rt::Selection::collapsed({{0}, 2});
    state->setSelection(caret);
    // The caret stays in block 0 and each insertion goes directly after that block, so the three
    // end up in reverse order: table, image, divider.
    EXPECT_TRUE(insertDivider(*state));
    EXPECT_TRUE(insertImage(*state, QStringLiteral("[[cat.png]]"), QStringLiteral("/lib/cat.png")));
    EXPECT_TRUE(insertTable(*state, {"Column 1", "Column 2", "Column 3"}));
    EXPECT_EQ(*state->selection(), caret);
    EXPECT_EQ(shape(*state).mid(1, 3),
              (QStringList{"table: colsLen=3 rowsLen=2 colDefaultWidth=160.0 rowDefaultHeight=40.0 colMinimumWidth=40.0",
                           "image: url=\"/lib/cat.png\" src=\"[[cat.png]]\" alt=\"\"", "divider:"}));
    const rt::Node* table = state->document().blocks().at(1).get();
    // Cells are stored row by row, each holding its text in a child block: with three columns,
    // child 1 is the second header cell and child 3 opens the empty second row.
    EXPECT_EQ(table->child(1)->child(0)->delta().plainText(), "Column 2");
    EXPECT_EQ(table->child(3)->child(0)->delta().plainText(), "");

    // Inside a table, a new block goes after the table.
    state->setSelection(rt::Selection::collapsed({{1, 0, 0}, 0}));
    EXPECT_TRUE(insertDivider(*state));
    EXPECT_EQ(state->document().blocks().at(2)->type(), "divider");
    // Without a selection there is no current block to insert after, and the command reports
    // false.
    state->setSelection(std::nullopt);
    EXPECT_FALSE(insertDivider(*state));
}

TEST(ToolbarLabels, ParagraphStyleByTheCurrentBlock)
{
    const L& en = L::forLanguage(QStringLiteral("en"));
    const L& zh = L::forLanguage(QStringLiteral("zh"));
    const auto h2 = block(QStringLiteral("heading"), rt::Delta(), {{QStringLiteral("level"), 2}});
    // A heading without a level is labelled as level 1.
    const auto bare = block(QStringLiteral("heading"), rt::Delta());
    const auto list = block(QStringLiteral("bulleted_list"), rt::Delta());
    const auto code = block(QStringLiteral("velumo_code"), rt::Delta());
    EXPECT_EQ(paragraphStyleLabel(en, h2.get()), "Heading 2");
    EXPECT_EQ(paragraphStyleLabel(zh, h2.get()), "标题 2");
    EXPECT_EQ(paragraphStyleLabel(en, bare.get()), "Heading 1");
    EXPECT_EQ(paragraphStyleLabel(en, list.get()), "Body");
    EXPECT_EQ(paragraphStyleLabel(en, code.get()), "Code block");
    // No current block reads as body text, as does a block type without a label of its own, such
    // as the list above.
    EXPECT_EQ(paragraphStyleLabel(zh, nullptr), "正文");
}
