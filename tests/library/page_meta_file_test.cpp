/*
 * Compares two decoders of page records: the quick decodePlainPageMeta, which may decline a file
 * by returning nothing, and the full path through the JSON parser and PageMeta::fromJson. The
 * quick one may decline, but what it does return must equal the full result. The first test feeds
 * it files encoded by LibraryStore, which it has to accept. The second feeds it unusual and broken
 * files and holds both results against each other.
 */
#include "library/page_meta_file.h"

#include "library/library_store.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

const QString kId = QStringLiteral("018f2a4e-1c2b-7a3d-8e4f-0123456789ab");

// The view refers to the caller's bytes and carries their size, so the decoder is told where the
// input ends and the bytes must outlive the call.
std::optional<PageMeta> quick(const QByteArray& bytes)
{
    return decodePlainPageMeta(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// What the full decoder makes of the bytes; none when it refuses them.
std::optional<PageMeta> full(const QByteArray& bytes)
{
    // Syntax errors and refused records both arrive as exceptions and end as no record. JSON that
    // parses but is no object, such as [], reaches the same result without an exception.
    try {
        const kit::Json value = kit::parseJson(bytes);
        if (value.is_object())
            return PageMeta::fromJson(value);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The path holds non-ASCII characters and a space, so every record built here also checks that
// UTF-8 text passes through unchanged.
PageMeta meta(PageFormat format, bool readOnly, QStringList tags, Timestamp created, Timestamp modified)
{
    return PageMeta(kId, QStringLiteral("笔记/a b.md"), std::move(format), readOnly, std::move(tags),
                    QStringLiteral("sha256:00ff"), created, modified);
}

} // namespace

TEST(PageMetaFile, WrittenFilesAreDecodedToTheSameRecord)
{
    // One time in whole milliseconds and one with microseconds, because a fraction is written with
    // three or six digits.
    const Timestamp ms = Timestamp::fromMillis(1714558272345);
    const Timestamp us = Timestamp::fromMicros(1714558272345678);
    // Between them the records cover tags and no tags, both readOnly values, a format with a
    // language, a time before 1970 (negative microseconds) and the epoch itself.
    const PageMeta records[] = {
        meta(PageFormat::markdown(), false, {QStringLiteral("标签"), QStringLiteral("a/b")}, ms, us),
        meta(PageFormat::code(QStringLiteral("cpp")), true, {}, us, ms),
        meta(PageFormat::yaml(), false, {}, Timestamp::fromMicros(-2208988800000000), Timestamp::fromMicros(0)),
    };
    for (const PageMeta& record : records) {
        const QByteArray bytes = LibraryStore::encode(record.toJson());
        EXPECT_EQ(quick(bytes), record) << bytes.constData();
    }

    // Times all over the calendar (leap days, centuries, both fraction widths) come back as they were written.
    quint64 state = 12345;
    // The generator starts from a fixed state and relies on unsigned wraparound, so each run tests
    // the same 2000 times and a failure can be repeated.
    for (int i = 0; i < 2000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves 40 bits, so the signed value and its remainder are never negative. A
        // remainder of 0 gives -62135596800, the first second of year 1.
        const qint64 seconds = qint64(state >> 24) % 253402300800LL - 62135596800LL; // years 1 to 9999
        // Odd rounds give whole milliseconds: a remainder of 345 becomes 345000 microseconds. Even
        // rounds use all six digits.
        const qint64 micros = seconds * 1000000 + (i % 2 ? qint64(state % 1000) * 1000 : qint64(state % 1000000));
        const PageMeta record = meta(PageFormat::text(), false, {}, Timestamp::fromMicros(micros), us);
        const auto decoded = quick(LibraryStore::encode(record.toJson()));
        ASSERT_EQ(decoded, record) << record.createdAt().toIso().toStdString();
    }
}

TEST(PageMetaFile, UnusualFilesAreLeftToTheFullDecoderOrDecodedAlike)
{
    // Every required key except createdAt, without braces, so that a case can add that key in the
    // form it tests and put further keys after it.
    const QByteArray base = R"("id": "018f2a4e-1c2b-7a3d-8e4f-0123456789ab", "path": "a.md", "format": "markdown", )"
                            R"("contentHash": "sha256:00", "modifiedAt": "2024-05-01T10:11:12.345Z")";
    const auto with = [&](const QByteArray& more) -> QByteArray { return "{" + base + ", " + more + "}"; };
    // A false in the second column does not demand a refusal. It only allows one: should the quick
    // decoder return a record anyway, that record is still compared.
    const struct {
        QByteArray bytes;
        bool quick; // the quick path must take it
    } cases[] = {
        {with(R"("createdAt": "2024-02-29T23:59:59.999999Z")"), true},
        {"\r\n{\t" + base + ",\"createdAt\":\"2024-05-01T10:11:12.345Z\" , \"tags\" : [ ] }\n\n", true},
        {with(R"("createdAt": "2024-05-01T10:11:12Z")"), true},         // another valid time form
        {with(R"("createdAt": "2024-05-01T12:11:12.345+02:00")"), true}, // with an offset
        {with(R"("createdAt": "2023-02-29T00:00:00.000Z")"), false},     // no such day
        {with(R"("createdAt": "2024-04-31T00:00:00.000Z")"), false},
        {with(R"("createdAt": "2024-05-01T24:00:00.000Z")"), false},
        {with(R"("createdAt": "2024-05-01T10:60:00.000Z")"), false},
        {with(R"("createdAt": "2024-05-01T10:11:60.000Z")"), false},
        {with(R"("createdAt": "0000-05-01T10:11:12.345Z")"), false},
        {with(R"("createdAt": "2024-05-01T10:11:12.34Z")"), true},
        {with(R"("createdAt": "2024-05-01T10:11:12.1234567Z")"), true},
        {with(R"("createdAt": "2024-05-01T1:11:12.345Z")"), false},
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "color": "red")"), false}, // unknown keys are kept
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "path": "b.md")"), false},  // a repeated key
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "readOnly": 1)"), false},
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "readOnly": null)"), false},
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "readOnly": falsey)"), false},
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "tags": null)"), false},
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "tags": ["a", 1])"), false},
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "tags": ["a",])"), false},
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "tags": ["a\"b"])"), false}, // escapes
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z", "tags": ["a	b"])"), false},  // a raw tab
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z")") + " x", false},
        {with(R"("createdAt": "2024-05-01T10:11:12.345Z",)"), false},
        {"\xEF\xBB\xBF" + with(R"("createdAt": "2024-05-01T10:11:12.345Z")"), false},
        {"{" + base + "}", false}, // no createdAt
        {R"({"id": "ABC", "path": "a.md", "format": "markdown", "contentHash": "", "createdAt": "2024-05-01",
            "modifiedAt": "2024-05-01"})", false},
        {R"({"id": "018f2a4e-1c2b-7a3d-8e4f-0123456789ab", "path": "../a.md", "format": "markdown",
            "contentHash": "", "createdAt": "2024-05-01", "modifiedAt": "2024-05-01"})", false},
        {R"({"id": "018f2a4e-1c2b-7a3d-8e4f-0123456789ab", "path": "a.md", "format": "pdf",
            "contentHash": "", "createdAt": "2024-05-01", "modifiedAt": "2024-05-01"})", false},
        {R"({"id": {"a": 1}})", false},
        {"{}", false},
        {"[]", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto decoded = quick(c.bytes);
        const auto expected = full(c.bytes);
        // Without this check a quick decoder that declined everything would pass the table.
        if (c.quick) {
            EXPECT_TRUE(decoded.has_value()) << c.bytes.constData();
        }
        // When the full decoder refuses the bytes, expected is empty, and a record from the quick
        // decoder differs from it. Accepting an invalid file therefore fails here.
        if (decoded) {
            EXPECT_EQ(decoded, expected) << c.bytes.constData();
        }
    }
}
