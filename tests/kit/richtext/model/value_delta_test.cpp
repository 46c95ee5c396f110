/*
 * Checks the value types that rich text is stored in: dynamically typed values, ordered attribute
 * maps, and deltas, which hold text as runs that each carry one set of attributes. The delta cases
 * apply edits in sequence to one object, so an expectation depends on the lines above it. Deltas
 * are compared through their runs, which is why the joining of equal neighbours matters to almost
 * every result here.
 */
#include "kit/richtext/model/delta.h"

#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

const Attributes kBold{{"bold", true}};
const Attributes kItalic{{"italic", true}};

} // namespace

TEST(RichTextValue, NumbersReadFromIntegersAndReals)
{
    EXPECT_EQ(Value(15).number(), 15.0);
    EXPECT_EQ(Value(22.5).number(), 22.5);
    EXPECT_EQ(Value(3.0).integer(), 3);
    EXPECT_FALSE(Value(3.5).integer());
    EXPECT_FALSE(Value("3").number());
    EXPECT_EQ(Value(1), Value(1.0));
    // Integers and reals compare by their number, but a boolean stays a type of its own and does
    // not equal 1.
    EXPECT_NE(Value(true), Value(1));
}

TEST(RichTextValue, MergeDropsNullKeysAndKeepsOrder)
{
    const Attributes base{{"a", 1}, {"b", "x"}, {"c", true}};
    // The null removes "b" instead of storing a null, "a" keeps its first place with its new
    // value, and the new key "d" goes to the end.
    const Attributes merged = base.merged({{"b", nullptr}, {"a", 2}, {"d", ValueList{1, "y"}}});
    EXPECT_EQ(merged.keys(), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(merged.value("a"), Value(2));
    EXPECT_TRUE(merged.value("b").isNull());
    // Key order is kept for listing but does not count for equality.
    EXPECT_EQ(Attributes({{"x", 1}, {"y", 2}}), Attributes({{"y", 2}, {"x", 1}}));
}

TEST(RichTextValue, JsonRoundTripKeepsIntegerAndRealApart)
{
    const Value value(Attributes{{"n", 1}, {"r", 1.5}, {"l", ValueList{"a", nullptr, false}}});
    EXPECT_EQ(value.debugText(), R"({"n":1,"r":1.5,"l":["a",null,false]})");
    EXPECT_EQ(Value::fromJson(value.toJson()), value);
}

TEST(RichTextDelta, ListFormAndPlainText)
{
    Delta delta;
    delta.append("ab");
    delta.append("cd", kBold);
    delta.append("ef", kBold);
    // Appending empty text adds no run, so the count below stays at two.
    delta.append("");
    EXPECT_EQ(delta.inserts().size(), 2u);
    EXPECT_EQ(delta.toValue().debugText(), R"([{"insert":"ab"},{"insert":"cdef","attributes":{"bold":true}}])");
    EXPECT_EQ(Delta::fromValue(delta.toValue()), delta);
    EXPECT_EQ(delta.plainText(), "abcdef");
    // Other operations and malformed elements are skipped.
    const Value foreign = Value::fromJson(velumo::kit::parseJson(QByteArray(
        R"([{"insert":"x"},{"retain":3},{"insert":5},{"insert":"y","attributes":7}])")));
    // The retain has no insert and 5 is no text, so both go; "y" loses only its malformed
    // attributes, and so joins the plain "x" in one run.
    EXPECT_EQ(Delta::fromValue(foreign), Delta("xy"));
}

TEST(RichTextDelta, LengthCountsUtf16Units)
{
    // The emoji is a surrogate pair, so the length is 1 + 2 + 1 = 4 and its slice runs from 1 to
    // 3, the end being exclusive.
    const Delta delta(QString::fromUtf8("a😀b"));
    EXPECT_EQ(delta.length(), 4);
    EXPECT_EQ(delta.slice(1, 3).plainText(), QString::fromUtf8("😀"));
}

TEST(RichTextDelta, EditsMergeEqualNeighbours)
{
    Delta delta("hello world");
    delta.format(0, 5, kBold);
    EXPECT_EQ(delta.inserts().size(), 2u);
    // Offset 5 is the seam between the bold "hello" and the plain rest; bold text put there joins
    // the run before it.
    delta.insert(5, "!", kBold);
    EXPECT_EQ(delta.inserts().front(), (TextInsert{"hello!", kBold}));
    delta.format(2, 6, kItalic);
    EXPECT_EQ(delta.attributesAt(3), kBold.merged(kItalic));
    delta.format(0, 100, {{"bold", nullptr}, {"italic", nullptr}});
    EXPECT_EQ(delta, Delta("hello! world"));
    delta.remove(5, 1);
    // A negative start is clamped to 0 while the count stays 2, so "he" goes.
    delta.remove(-3, 2);
    EXPECT_EQ(delta.plainText(), "llo world");
    delta.insert(99, "?");
    EXPECT_EQ(delta.plainText(), "llo world?");
    EXPECT_EQ(delta.slice(4, 99).plainText(), "world?");
}

TEST(RichTextDelta, TypingContinuesRunsButNotVerbatimOnesAtTheirEnd)
{
    const Attributes verbatim{{Delta::kVerbatimKey, true}};
    Delta delta("a", kBold);
    delta.append("<kbd>", verbatim.merged(kBold));
    delta.append("b");
    // Typing takes its attributes from the text before the caret; at 0 there is none, so the bold
    // "a" after it lends nothing.
    EXPECT_EQ(delta.typingAttributesAt(0), Attributes());
    EXPECT_EQ(delta.typingAttributesAt(1), kBold);
    // Inside the raw run typing edits its source; at its end it is text again.
    EXPECT_EQ(delta.typingAttributesAt(3), verbatim.merged(kBold));
    // Offset 6 is 1 + 5, the end of "<kbd>": the verbatim key is dropped there, but bold carries
    // on.
    EXPECT_EQ(delta.typingAttributesAt(6), kBold);
    EXPECT_EQ(delta.typingAttributesAt(7), Attributes());
}
