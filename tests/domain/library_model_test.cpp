/*
 * Checks how page and library records are read from JSON, written back, copied and compared. The
 * page tests start from one valid record and change single fields, so a failure points at the
 * field that was touched. Output is often compared as dumped text, which makes key order part of
 * the check. Error messages are compared in full, so rewording one in the domain code means
 * changing it here.
 */
#include "domain/library_model.h"

#include <gtest/gtest.h>

using namespace velumo;
using velumo::kit::Json;
using velumo::kit::parseJson;

namespace {

// createdAt has three fraction digits and modifiedAt six, so a round trip covers both written
// forms. The keys stand in the order toJson() writes them.
Json validMeta()
{
    return parseJson(QByteArray(R"({"id":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","path":"a/b.md","format":"markdown",)"
                                R"("readOnly":false,"tags":["x"],"contentHash":"sha256:00","createdAt":"2024-05-01T10:11:12.345Z",)"
                                R"("modifiedAt":"2024-05-01T10:11:12.345678Z"})"));
}

// Returns the message of the FormatError, or a fixed text when the map is accepted, so that a
// missing failure shows up as a mismatch.
QString failureOf(const Json& map)
{
    try {
        PageMeta::fromJson(map);
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

TEST(PageMeta, RoundTripKeepsOrderAndUnknownKeysFirst)
{
    const Json plain = validMeta();
    EXPECT_EQ(PageMeta::fromJson(plain).toJson().dump(), plain.dump());

    Json withExtra = Json::object();
    // Put in before the known keys, where writing is expected to place it as well.
    withExtra["custom"] = Json::parse(R"({"n":1.5})");
    for (const auto& [k, v] : plain.items())
        withExtra[k] = v;
    // A record without tags is read as having none and written with an empty array.
    withExtra.erase("tags");
    const Json written = PageMeta::fromJson(withExtra).toJson();
    EXPECT_EQ(written.begin().key(), "custom");
    EXPECT_EQ(written["custom"].dump(), R"({"n":1.5})");
    EXPECT_EQ(written["tags"], Json::array());
}

TEST(PageMeta, ReadOnlyOnlyForBooleanTrue)
{
    // Values that other languages treat as true, such as 1 or the string "true", do not make a
    // page read-only.
    for (const char* value : {R"("true")", "1", "false", "null"}) {
        Json map = validMeta();
        map["readOnly"] = Json::parse(value);
        EXPECT_FALSE(PageMeta::fromJson(map).readOnly()) << value;
    }
    Json map = validMeta();
    map["readOnly"] = true;
    EXPECT_TRUE(PageMeta::fromJson(map).readOnly());
}

TEST(PageMeta, FailuresInCheckOrder)
{
    struct Case {
        const char* key;
        const char* value; // JSON; null pointer removes the key
        const char* message;
    };
    // Each row breaks one field. The messages show the offending value without JSON quotes, as in
    // [1, a], and a missing key as null.
    const Case cases[] = {
        {"id", "\"ABC\"", "id 不是合法 ID：ABC"},
        {"id", "5", "字段 id 缺失或类型错误：5"},
        {"path", "\"/abs\"", "path 不合法：/abs"},
        {"format", "\"code:\"", "未知格式：code:"},
        {"tags", "[\"a\",1]", "tags 必须是字符串数组"},
        {"contentHash", nullptr, "字段 contentHash 缺失或类型错误：null"},
        {"createdAt", "\"soon\"", "字段 createdAt 不是 ISO 8601 时间：soon"},
        {"modifiedAt", "[1,\"a\"]", "字段 modifiedAt 缺失或类型错误：[1, a]"},
    };
    for (const Case& c : cases) {
        Json map = validMeta();
        if (c.value)
            map[c.key] = Json::parse(c.value);
        else
            map.erase(c.key);
        EXPECT_EQ(failureOf(map), QString::fromUtf8(c.message)) << c.key;
    }
    // With two bad fields the id is reported, because it is checked before the path.
    Json both = validMeta();
    both["id"] = "bad";
    both["path"] = "";
    EXPECT_EQ(failureOf(both), QStringLiteral("id 不是合法 ID：bad"));
}

TEST(PageMeta, CopyWithReplacesOnlyGivenFields)
{
    const PageMeta meta = PageMeta::fromJson(validMeta());
    // Fields not named in the initializer stay unset and keep the value of the original.
    const PageMeta moved = meta.copyWith({.path = QStringLiteral("c.txt"), .format = PageFormat::text()});
    EXPECT_EQ(moved.path(), QStringLiteral("c.txt"));
    EXPECT_EQ(moved.format(), PageFormat::text());
    EXPECT_EQ(moved.tags(), meta.tags());
    EXPECT_EQ(moved.createdAt(), meta.createdAt());
}

TEST(PageMeta, EqualityComparesEveryFieldAndCopiesStayApart)
{
    const PageMeta meta = PageMeta::fromJson(validMeta());
    const PageMeta copy = meta;
    EXPECT_EQ(copy, meta);
    EXPECT_EQ(PageMeta::fromJson(validMeta()), meta); // read apart: equal by its fields

    const PageMeta::Changes changes[] = {
        {.path = QStringLiteral("c.md")},
        {.format = PageFormat::text()},
        {.tags = QStringList{}},
        {.contentHash = QStringLiteral("sha256:01")},
        {.modifiedAt = Timestamp::fromMillis(0)},
    };
    for (const PageMeta::Changes& change : changes) {
        const PageMeta changed = copy.copyWith(change);
        EXPECT_NE(changed, meta) << changed.toJson().dump();
        // Neither the record it was made from nor that record's copies see the change.
        EXPECT_EQ(copy.toJson(), validMeta());
        EXPECT_EQ(meta.toJson(), validMeta());
    }
    // Unknown keys count in the comparison too. These last three records are built from JSON, as
    // the list above does not set their fields.
    Json otherExtra = validMeta();
    otherExtra["note"] = "kept";
    EXPECT_NE(PageMeta::fromJson(otherExtra), meta);
    Json readOnly = validMeta();
    readOnly["readOnly"] = true;
    EXPECT_NE(PageMeta::fromJson(readOnly), meta);
    Json created = validMeta();
    created["createdAt"] = "2024-05-02T10:11:12.345Z";
    EXPECT_NE(PageMeta::fromJson(created), meta);
}

TEST(LibraryInfo, ReadsAndWritesInOrder)
{
    const Json map = parseJson(QByteArray(R"({"x":true,"formatVersion":1,"libraryId":"018f2a4e-1c2b-7a3d-8e4f-0123456789ab","name":"N","createdAt":"2024-05-01T10:11:12.000Z"})"));
    EXPECT_EQ(LibraryInfo::fromJson(map).toJson().dump(), map.dump());

    Json real = map;
    // The version must be a JSON integer; 1.0 is refused although it equals 1.
    real["formatVersion"] = 1.0;
    EXPECT_THROW(LibraryInfo::fromJson(real), FormatError);
    Json badId = map;
    badId["libraryId"] = "nope";
    try {
        LibraryInfo::fromJson(badId);
        // Reached only if the bad id was accepted.
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_EQ(error.toString(), QStringLiteral("FormatError: libraryId 不是合法 ID：nope"));
    }
}
