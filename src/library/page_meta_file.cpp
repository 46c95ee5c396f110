/*
 * Decodes a page metadata object in one forward pass over its bytes, building no tree.
 * decodePlainPageMeta drives a Reader through braces, names, colons and values, marks each name as
 * a bit in a mask, and keeps the values in locals until the closing checks let a record be built.
 * An empty result means only that the quick form did not fit, so the code gives up at the first
 * doubt.
 */
#include "library/page_meta_file.h"

#include "domain/ids.h"

namespace velumo {

namespace {

// Reads the common form; every method answers false (or none) at the first thing it does not expect.
class Reader {
public:
    // Keeps pointers into the caller's bytes: they must outlive the reader and every view string()
    // returns.
    explicit Reader(std::string_view bytes) : m_at(bytes.data()), m_end(bytes.data() + bytes.size()) {}

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // On a mismatch only white space is consumed, so the caller can try another character next, as
    // the loops do with a comma and then the closing bracket.
    bool take(char c)
    {
        skipSpace();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }

    // A string without escapes and control characters.
    std::optional<std::string_view> string()
    {
        if (!take('"'))
            return std::nullopt;
        const char* const start = m_at;
        for (; m_at != m_end; ++m_at) {
            // Where plain char is signed, UTF-8 bytes from 0x80 up would be negative and be taken
            // for control characters below.
            const auto c = static_cast<unsigned char>(*m_at);
            // The old position gives the length while the cursor steps past the closing quote, so
            // the view holds neither quote.
            if (c == '"')
                return std::string_view(start, size_t(m_at++ - start));
            if (c == '\\' || c < 0x20)
                return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<bool> boolean()
    {
        skipSpace();
        for (const bool value : {true, false}) {
            const std::string_view word = value ? "true" : "false";
            // The length test keeps the view inside the input. What follows the word is not looked
            // at: in "truex" the x is refused by the caller's next take.
            if (size_t(m_end - m_at) >= word.size() && std::string_view(m_at, word.size()) == word) {
                m_at += word.size();
                return value;
            }
        }
        return std::nullopt;
    }

private:
    const char* m_at;
    const char* m_end;
};

QString text(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

// Gives -1 at a non-digit. The caller ensures that the range lies inside the text and is short
// enough for an int; six digits are the most used here.
int digits(std::string_view text, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // Months run from March as 0, so April 1 gives (153 * 1 + 2) / 5 = 31, the days of March.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days. For 1970-01-01 the era is 4 and the day of the era 135080:
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// The time written as YYYY-MM-DDTHH:MM:SS.fffZ or with six fraction digits (the form Timestamp::toIso
// writes); none for any other form or an invalid date or time.
std::optional<Timestamp> canonicalTime(std::string_view text)
{
    // The length is tested first, which makes the fixed positions after it valid.
    if ((text.size() != 24 && text.size() != 27) || text[4] != '-' || text[7] != '-' || text[10] != 'T'
        || text[13] != ':' || text[16] != ':' || text[19] != '.' || text.back() != 'Z')
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // 20 characters precede the fraction and Z follows it: 24 - 21 = 3 digits, 27 - 21 = 6.
    const size_t fractionDigits = text.size() - 21;
    const int fraction = digits(text, 20, fractionDigits);
    // Year 0 does not exist in the calendar the full parser uses.
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59 || fraction < 0)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    const qint64 seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // Three digits are milliseconds: .250 becomes 250000 microseconds, as .250000 does.
    return Timestamp::fromMicros(seconds * 1'000'000 + (fractionDigits == 3 ? fraction * 1000 : fraction));
}

std::optional<Timestamp> time(std::string_view bytes)
{
    if (const auto canonical = canonicalTime(bytes))
        return canonical;
    return Timestamp::parseIso(text(bytes));
}

// One bit each, so that a single mask records the keys met; 0 is left for an unknown name.
enum Key : unsigned {
    kIdKey = 1,
    kPathKey = 2,
    kFormatKey = 4,
    kReadOnlyKey = 8,
    kTagsKey = 16,
    kHashKey = 32,
    kCreatedKey = 64,
    kModifiedKey = 128,
};

unsigned keyOf(std::string_view name)
{
    static constexpr std::pair<std::string_view, Key> kKeys[] = {
        {"id", kIdKey},          {"path", kPathKey},          {"format", kFormatKey},       {"readOnly", kReadOnlyKey},
        {"tags", kTagsKey},      {"contentHash", kHashKey},   {"createdAt", kCreatedKey},   {"modifiedAt", kModifiedKey},
    };
    for (const auto& [key, bit] : kKeys) {
        if (key == name)
            return bit;
    }
    return 0;
}

} // namespace

std::optional<PageMeta> decodePlainPageMeta(std::string_view bytes)
{
    Reader reader(bytes);
    if (!reader.take('{'))
        return std::nullopt;
    unsigned seen = 0;
    QString id, path, contentHash;
    std::optional<PageFormat> format;
    bool readOnly = false;
    QStringList tags;
    std::optional<Timestamp> createdAt, modifiedAt;
    if (!reader.take('}')) {
        do {
            const auto name = reader.string();
            if (!name || !reader.take(':'))
                return std::nullopt;
            const unsigned key = keyOf(*name);
            if (key == 0 || (seen & key))
                return std::nullopt;
            seen |= key;
            if (key == kReadOnlyKey) {
                const auto value = reader.boolean();
                if (!value)
                    return std::nullopt;
                readOnly = *value;
                // In a do-while loop, continue goes to the condition, so the comma after the value
                // is still taken.
                continue;
            }
            if (key == kTagsKey) {
                if (!reader.take('['))
                    return std::nullopt;
                // The empty list needs its own test, since the loop demands a string after each
                // bracket or comma; that also refuses a trailing comma.
                if (reader.take(']'))
                    continue;
                do {
                    const auto tag = reader.string();
                    if (!tag)
                        return std::nullopt;
                    tags << text(*tag);
                } while (reader.take(','));
                if (!reader.take(']'))
                    return std::nullopt;
                continue;
            }
            const auto value = reader.string();
            if (!value)
                return std::nullopt;
            switch (key) {
            case kIdKey:
                id = text(*value);
                break;
            case kPathKey:
                path = text(*value);
                break;
            case kFormatKey:
                format = PageFormat::fromId(text(*value));
                break;
            case kHashKey:
                contentHash = text(*value);
                break;
            case kCreatedKey:
                createdAt = time(*value);
                break;
            case kModifiedKey:
                modifiedAt = time(*value);
                break;
            }
        } while (reader.take(','));
        if (!reader.take('}'))
            return std::nullopt;
    }
    // readOnly and tags may be absent and then stay false and empty. An empty object skips the
    // loop and fails here.
    constexpr unsigned required = kIdKey | kPathKey | kFormatKey | kHashKey | kCreatedKey | kModifiedKey;
    if (!reader.atEnd() || (seen & required) != required || !format || !createdAt || !modifiedAt
        || !isValidId(id) || !isValidRelativePath(path))
        return std::nullopt;
    return PageMeta(std::move(id), std::move(path), std::move(*format), readOnly, std::move(tags),
                    std::move(contentHash), *createdAt, *modifiedAt);
}

} // namespace velumo
