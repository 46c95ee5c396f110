/*
 * Checks how an undo step becomes words. A list of rich-text operations is first reduced to one
 * change description, and that description is then put into an English or Chinese phrase for the
 * undo and redo tooltips. The last test runs the whole path on a live editor state, where the
 * description comes from its undo and redo history.
 */
#include "ui/editor/undo_labels.h"

#include "kit/richtext/model/editor_state.h"
#include "kit/richtext/model/node_builders.h"
#include "l10n/l.h"
#include "support/qt_print.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;

namespace {

const L& en()
{
    return lookupL(QLocale(QStringLiteral("en")));
}

const L& zh()
{
    return lookupL(QLocale(QStringLiteral("zh")));
}

rt::Attributes deltaAttributes(const rt::Delta& delta)
{
    return {{"delta", delta.toValue()}};
}

rt::NodeSnapshot paragraph(const QString& text)
{
    return rt::paragraphNode(rt::Delta(text));
}

// Both sides are attributes of the block at path 0, so the text change has to be found by
// comparing the two deltas.
rt::Operation textEdit(const QString& before, const QString& after)
{
    return rt::UpdateAttributes{{0}, deltaAttributes(rt::Delta(before)), deltaAttributes(rt::Delta(after))};
}

} // namespace

TEST(UndoLabels, DescribeChangeInBothLanguages)
{
    struct Case {
        std::optional<ChangeDesc> change;
        const char* english;
        const char* chinese;
    };
    // A line break is shown as ↵. Inserted text is cut after 16 characters, so the 17 letters a to
    // q lose their q to the ellipsis; in a replacement each side is cut after 10. The "%1" inside
    // the deleted text must come out unchanged and not be taken for a placeholder.
    const Case cases[] = {
        {std::nullopt, "edit", "修改"},
        {ChangeDesc{ChangeKind::insert, q("hello\nworld"), {}}, "typing “hello↵world”", "输入“hello↵world”"},
        {ChangeDesc{ChangeKind::insert, q("abcdefghijklmnopq"), {}}, "typing “abcdefghijklmnop…”",
         "输入“abcdefghijklmnop…”"},
        {ChangeDesc{ChangeKind::delete_, {}, q("old %1 text")}, "deleting “old %1 text”", "删除“old %1 text”"},
        {ChangeDesc{ChangeKind::replace, q("0123456789new"), q("abcdefghijk")},
         "changing “abcdefghij…” to “0123456789…”", "把“abcdefghij…”改为“0123456789…”"},
        {ChangeDesc{ChangeKind::format, {}, {}}, "formatting", "格式修改"},
        {ChangeDesc{ChangeKind::insertBlock, {}, {}}, "new paragraph", "新增段落"},
        {ChangeDesc{ChangeKind::deleteBlock, {}, {}}, "deleting paragraph", "删除段落"},
        {ChangeDesc{ChangeKind::other, {}, {}}, "edit", "修改"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeChange(en(), c.change), q(c.english));
        EXPECT_EQ(describeChange(zh(), c.change), q(c.chinese));
    }
    // A step without a description reads like one of kind other: "edit".
    EXPECT_EQ(undoTooltip(en(), std::nullopt), "Undo: edit");
    EXPECT_EQ(redoTooltip(en(), ChangeDesc{ChangeKind::format, {}, {}}), "Redo: formatting");
    EXPECT_EQ(undoTooltip(zh(), std::nullopt), q("撤销：修改"));
    EXPECT_EQ(redoTooltip(zh(), ChangeDesc{ChangeKind::insert, "x", {}}), q("重做：输入“x”"));
}

TEST(UndoLabels, DescribeOperations)
{
    rt::Delta bold("word");
    // Covers all four letters. The text stays equal and only its attributes differ, which is what
    // makes the change a format.
    bold.format(0, 4, {{"bold", true}});
    struct Case {
        const char* name;
        QList<rt::Operation> operations;
        ChangeDesc expected;
    };
    // Several operations give one description. Two typing steps, ab to abc to abcd, join to the
    // insertion "cd". A block added or removed along with a text edit counts as the block change,
    // as in a split or a merge, but a paragraph deleted alone is named by its text. Deleting and
    // inserting the same block is a move, reported as a format.
    const Case cases[] = {
        {"typing", {textEdit("ab", "abc"), textEdit("abc", "abcd")}, {ChangeKind::insert, "cd", {}}},
        {"bold on a word", {rt::UpdateAttributes{{0}, deltaAttributes(rt::Delta("word")), deltaAttributes(bold)}},
         {ChangeKind::format, {}, {}}},
        {"split paragraph",
         {textEdit("hello world", "hello "), rt::InsertNodes{{1}, {paragraph("world")}}},
         {ChangeKind::insertBlock, {}, {}}},
        {"new empty paragraph", {rt::InsertNodes{{1}, {paragraph("")}}}, {ChangeKind::insertBlock, {}, {}}},
        {"deleted paragraph with text", {rt::DeleteNodes{{1}, {paragraph("gone")}}}, {ChangeKind::delete_, {}, "gone"}},
        {"merged paragraphs",
         {textEdit("a", "ab"), rt::DeleteNodes{{1}, {paragraph("b")}}},
         {ChangeKind::deleteBlock, {}, {}}},
        {"heading turned into a paragraph", {rt::UpdateType{{0}, "heading", "paragraph"}},
         {ChangeKind::format, {}, {}}},
        {"text replaced", {textEdit("cat", "dog")}, {ChangeKind::replace, "dog", "cat"}},
        {"attribute beside a text change",
         {rt::UpdateAttributes{{0}, {{"delta", rt::Delta("a").toValue()}, {"checked", false}},
                               {{"delta", rt::Delta("ab").toValue()}, {"checked", true}}}},
         {ChangeKind::insert, "b", {}}},
        {"moved block", {rt::DeleteNodes{{0}, {paragraph("x")}}, rt::InsertNodes{{1}, {paragraph("x")}}},
         {ChangeKind::format, {}, {}}},
        {"nothing", {}, {ChangeKind::other, {}, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeOperations(c.operations), c.expected) << c.name;
}

TEST(UndoLabels, RichTextUndoAndRedoChanges)
{
    rt::NodeList blocks;
    blocks.push_back(rt::paragraphNode(rt::Delta("hello")));
    rt::EditorState state(std::make_unique<rt::Document>(std::move(blocks)));
    // A new state has no history, so there is no change to describe in either direction.
    EXPECT_FALSE(wysiwygUndoChange(state));
    EXPECT_FALSE(wysiwygRedoChange(state));

    rt::Transaction typing = state.transaction();
    typing.insertText({0}, 5, " there");
    state.apply(typing);
    // Closes the typing step. Without it the split could join the same undo step, and the checks
    // below need two steps to walk through.
    state.undoManager().seal();
    rt::Transaction split = state.transaction();
    split.insertNode({1}, rt::paragraphNode());
    state.apply(split);
    EXPECT_EQ(wysiwygUndoChange(state), (ChangeDesc{ChangeKind::insertBlock, {}, {}}));
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(wysiwygRedoChange(state), (ChangeDesc{ChangeKind::insertBlock, {}, {}}));
    // With the split undone, each direction names its own next step: redo the split, undo the
    // typing before it.
    EXPECT_EQ(wysiwygUndoChange(state), (ChangeDesc{ChangeKind::insert, " there", {}}));
    ASSERT_TRUE(state.undo());
    // Redo describes the step forwards, not the undo that removed it.
    EXPECT_EQ(wysiwygRedoChange(state), (ChangeDesc{ChangeKind::insert, " there", {}}));
}
