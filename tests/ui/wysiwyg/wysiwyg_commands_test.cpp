/*
 * Checks two editor commands on small documents built in memory: turning blocks into another type
 * and jumping to the nth match of a text. Each test builds a node list, moves it into a state,
 * runs the command on that state and compares the resulting blocks, as type, text and attributes,
 * and the selection. Offsets count characters within one block, a line break being one of them,
 * and paths such as {1} are block indexes after the command has run.
 */
#include "ui/wysiwyg/wysiwyg_commands.h"

#include "support/qt_print.h"
#include "ui/wysiwyg/rich_states.h"

#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;
using velumo::test::block;
using velumo::test::shape;
using velumo::test::stateOf;

TEST(TurnInto, LinesOfASoftBrokenBlockOrWholeBlocks)
{
    struct Case {
        const char* name;
        int start;
        int end;
        QString type;
        rt::Attributes extra;
        QStringList blocks;
        rt::Selection after;
    };
    // A heading holds one line, so B and C become two blocks and the selection spans paths {1} to
    // {2}; a quote keeps both lines in one block, where old offsets 2 to 5 become 0 to 3.
    const rt::Attributes h1{{QStringLiteral("level"), 1}};
    // "A\nB\nC": A is [0,1], B [2,3], C [4,5].
    const Case cases[] = {
        {"caret in B, heading", 3, 3, "heading", h1,
         {"paragraph:A", "heading:B level=1", "paragraph:C"}, rt::Selection::collapsed({{1}, 1})},
        {"B and C, quote", 2, 5, "quote", {}, {"paragraph:A", "quote:B\nC"}, rt::Selection::single({1}, 0, 3)},
        {"B and C, heading", 2, 5, "heading", h1,
         {"paragraph:A", "heading:B level=1", "heading:C level=1"}, {{{1}, 0}, {{2}, 1}}},
        {"all lines: the whole block", 0, 5, "quote", {}, {"quote:A\nB\nC"}, rt::Selection::single({0}, 0, 5)},
        {"start of B to start of C: B alone", 2, 4, "quote", {},
         {"paragraph:A", "quote:B", "paragraph:C"}, rt::Selection::single({1}, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::NodeList nodes;
        nodes.push_back(block(QStringLiteral("paragraph"), QStringLiteral("A\nB\nC")));
        auto state = stateOf(std::move(nodes));
        turnInto(*state, c.type, c.extra, rt::Selection::single({0}, c.start, c.end));
        EXPECT_EQ(shape(*state), c.blocks);
        // The selection is optional, so this must stop the test before the dereference below.
        ASSERT_TRUE(state->selection());
        EXPECT_EQ(*state->selection(), c.after) << rt::debugText(*state->selection()).toStdString();
        // One undo step brings the block back.
        state->undo();
        EXPECT_EQ(shape(*state), QStringList{QStringLiteral("paragraph:A\nB\nC")});
    }
}

TEST(TurnInto, WholeBlocksDropTheirOwnAttributesAndCodeTakesNoLineVariant)
{
    rt::NodeList nodes;
    nodes.push_back(block(QStringLiteral("heading"), QStringLiteral("H"), {{QStringLiteral("level"), 2}}));
    nodes.push_back(block(QStringLiteral("todo_list"), QStringLiteral("T"), {{QStringLiteral("checked"), true}}));
    nodes.push_back(block(QStringLiteral("velumo_code"), QStringLiteral("a\nb"), {{QStringLiteral("language"), QStringLiteral("c")}}));
    auto state = stateOf(std::move(nodes));
    // Each call replaces one block with one block, so paths {1} and {2} still hold for the later
    // calls. The last caret stands in the second line of the code, yet the whole block turns,
    // unlike a paragraph's single line.
    turnInto(*state, QStringLiteral("paragraph"), {}, rt::Selection::collapsed({{0}, 0}));
    turnInto(*state, QStringLiteral("bulleted_list"), {}, rt::Selection::collapsed({{1}, 1}));
    turnInto(*state, QStringLiteral("quote"), {}, rt::Selection::collapsed({{2}, 3}));
    EXPECT_EQ(shape(*state), (QStringList{"paragraph:H", "bulleted_list:T", "quote:a\nb"}));

    // No selection given and none in the editor: nothing.
    state->setSelection(std::nullopt);
    turnInto(*state, QStringLiteral("heading"));
    EXPECT_EQ(shape(*state), (QStringList{"paragraph:H", "bulleted_list:T", "quote:a\nb"}));
}

TEST(JumpToOccurrence, CaseInsensitiveWithoutOverlapClampedToTheHits)
{
    rt::NodeList nodes;
    nodes.push_back(block(QStringLiteral("paragraph"), QStringLiteral("intro")));
    nodes.push_back(block(QStringLiteral("paragraph"), QStringLiteral("aaaa")));
    auto state = stateOf(std::move(nodes));
    int scrolled = -1;
    const auto scroll = [&](int index) { scrolled = index; };
    struct Case {
        int occurrence;
        int offset;
    };
    // In "aaaa" the hits for "AA" start at 0 and 2, not at 1, which would overlap. Occurrence 5
    // therefore lands on the last hit, at 2, and -3 on the first.
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{5, 2}, Case{-3, 0}}) {
        ASSERT_TRUE(jumpToOccurrence(*state, QStringLiteral("AA"), c.occurrence, scroll));
        EXPECT_EQ(*state->selection(), rt::Selection::single({1}, c.offset, c.offset + 2)) << c.occurrence;
        EXPECT_EQ(state->selectionReason(), rt::SelectionReason::searchHighlight);
        EXPECT_EQ(scrolled, 1);
    }
    // Moved away from the hits, so that a failed jump that still touched the selection would show.
    state->setSelection(rt::Selection::collapsed({{0}, 0}));
    EXPECT_FALSE(jumpToOccurrence(*state, QString(), 0, scroll));
    EXPECT_FALSE(jumpToOccurrence(*state, QStringLiteral("zz"), 0, scroll));
    EXPECT_EQ(*state->selection(), rt::Selection::collapsed({{0}, 0}));
}
