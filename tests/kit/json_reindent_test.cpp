/*
 * Checks a re-indenter that takes JSON text and returns it with two spaces per level, or nothing
 * when the text is not strict JSON or nests too deep. The tables cover the layout and the
 * refusals; the last two tests build long nested texts around the depth bound.
 */
#include "kit/json/json_reindent.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using velumo::kit::kReindentMaxDepth;
using velumo::kit::reindentJson;

// Only white space between tokens may change: -0.5E-3 and the escaped quotes come back as written,
// and empty containers close on the same line.
TEST(JsonReindent, Writes)
{
    const std::pair<const char*, const char*> cases[] = {
        {" 42 ", "42"},
        {"\"a\\\"b\"", "\"a\\\"b\""},
        {"-0.5E-3", "-0.5E-3"},
        {"{ }", "{}"},
        {"[[],{}]", "[\n  [],\n  {}\n]"},
        {"{\"k\":{\"x\":[1,{\"y\":false}]}}", "{\n  \"k\": {\n    \"x\": [\n      1,\n      {\n        \"y\": false\n      }\n    ]\n  }\n}"},
        {"\t[\r\n\"é\"\n]\n", "[\n  \"é\"\n]"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(reindentJson(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(JsonReindent, RejectsWhatIsNotStrictJson)
{
    const char* cases[] = {
        "", "[1,]", "{\"a\":1,}", "{a:1}", "'x'", "01", "1.", ".5", "-", "+1", "1e", "NaN", "tru", "truex",
        "[1] [2]", "{\"a\" 1}", "\"tab\there\"", "\"\\x\"", "\"\\u12G4\"", "\"open", "[", "// c\n1",
    };
    for (const char* text : cases)
        EXPECT_EQ(reindentJson(QString::fromUtf8(text)), std::nullopt) << text;
    EXPECT_EQ(reindentJson(QChar(0xFEFF) + QStringLiteral("{}")), std::nullopt); // a byte-order mark is not white space
}

TEST(JsonReindent, DeepNesting)
{
    // As deep as is re-indented: the innermost container is empty and holds no line of its own.
    const int depth = kReindentMaxDepth + 1;
    // With depth 3 the text is [[[]]] and the expected lines are "[", "  [", "    []", "  ]" and
    // "]": the first loop opens the outer levels, the second closes them from the inside out.
    const QString text = QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    QString expected;
    for (int level = 0; level < depth - 1; ++level)
        expected += QString(2 * level, QLatin1Char(' ')) + QStringLiteral("[\n");
    expected += QString(2 * (depth - 1), QLatin1Char(' ')) + QStringLiteral("[]");
    for (int level = depth - 2; level >= 0; --level)
        expected += QLatin1Char('\n') + QString(2 * level, QLatin1Char(' ')) + QLatin1Char(']');
    EXPECT_EQ(reindentJson(text), expected);
}

TEST(JsonReindent, RefusesNestingBeyondItsBound)
{
    // Wraps inner in depth copies of open and close, so nested(2, "[", "1", "]") gives [[1]].
    const auto nested = [](int depth, const char* open, const char* inner, const char* close) {
        QString text;
        for (int i = 0; i < depth; ++i)
            text += QLatin1String(open);
        text += QLatin1String(inner);
        for (int i = 0; i < depth; ++i)
            text += QLatin1String(close);
        return text;
    };
    EXPECT_TRUE(reindentJson(nested(kReindentMaxDepth, "[", "1", "]")));
    // One level more than the bound is refused once the innermost container holds a value, while
    // DeepNesting passes with the same depth and an empty one.
    EXPECT_FALSE(reindentJson(nested(kReindentMaxDepth + 1, "[", "1", "]")));
    EXPECT_FALSE(reindentJson(nested(kReindentMaxDepth + 1, "{\"k\":", "1", "}")));
    // The second argument replaces the default bound: three levels pass a bound of 3, four do not.
    EXPECT_TRUE(reindentJson(nested(3, "[", "1", "]"), 3));
    EXPECT_FALSE(reindentJson(nested(4, "[", "1", "]"), 3));
    // Refused at the bound, before the rest is looked at: unclosed, and valid but very deep.
    EXPECT_FALSE(reindentJson(QString(100000, QLatin1Char('['))));
    EXPECT_FALSE(reindentJson(nested(20000, "[", "0", "]")));
}
