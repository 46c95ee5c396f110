/*
 * Checks that JSON survives a parse and a write with its member order and number kinds intact, and
 * that broken input raises an error with a usable message.
 */
#include "kit/json/json.h"

#include <gtest/gtest.h>

using namespace velumo::kit;

TEST(Json, WritesTwoSpaceFormKeepingOrderAndNumberKinds)
{
    // "z" stands before "a" to expose any sorting by key, and 1.0 and 208.0 must not be written as
    // the integers 1 and 208.
    const Json value = parseJson(QByteArray(R"({"z":1,"a":1.0,"big":208.0,"list":[],"map":{},"s":"é\"\\\n\u0001","n":[1,{"k":null}]})"));
    const QByteArray expected = "{\n"
                                "  \"z\": 1,\n"
                                "  \"a\": 1.0,\n"
                                "  \"big\": 208.0,\n"
                                "  \"list\": [],\n"
                                "  \"map\": {},\n"
                                "  \"s\": \"é\\\"\\\\\\n\\u0001\",\n"
                                "  \"n\": [\n"
                                "    1,\n"
                                "    {\n"
                                "      \"k\": null\n"
                                "    }\n"
                                "  ]\n"
                                "}";
    EXPECT_EQ(encodeJson(value, FinalNewline::no), expected);
    EXPECT_EQ(encodeJson(value, FinalNewline::yes), expected + '\n');
}

TEST(Json, SyntaxErrorCarriesDecoderMessageWithoutPrefix)
{
    try {
        parseJson(QByteArray("{\"a\":"));
        // Reached only when nothing was thrown; FAIL returns from the test, it does not throw into
        // the catch below.
        FAIL();
    } catch (const JsonSyntaxError& error) {
        EXPECT_FALSE(error.message().isEmpty());
        EXPECT_FALSE(error.message().startsWith(QLatin1Char('[')));
        EXPECT_TRUE(error.toString().startsWith(QStringLiteral("JsonSyntaxError: ")));
    }
}
