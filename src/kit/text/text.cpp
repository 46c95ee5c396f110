#include "kit/text/text.h"

#include <cstring>

namespace velumo::kit {

bool isJsSpace(char32_t c)
{
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    switch (c) {
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isBlank(char32_t c)
{
    return c == 0x85 || isJsSpace(c);
}

namespace {

template <typename Pred>
QString trimWith(const QString& text, Pred isSpace)
{
    int start = 0;
    int end = text.size();
    // Every character of both sets is in the Basic Multilingual Plane, so code units suffice.
    while (start < end && isSpace(text.at(start).unicode()))
        ++start;
    while (end > start && isSpace(text.at(end - 1).unicode()))
        --end;
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

// Length of the valid UTF-8 sequence at p (1–4), or 0 when the bytes there are not one.
int validSequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
        return 1;
    int length;
    unsigned char min1 = 0x80, max1 = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) min1 = 0xA0;
        if (b0 == 0xED) max1 = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) min1 = 0x90;
        if (b0 == 0xF4) max1 = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    if (p[1] < min1 || p[1] > max1)
        return 0;
    for (int i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

QString trimJs(const QString& text)
{
    return trimWith(text, isJsSpace);
}

QString trimBlank(const QString& text)
{
    return trimWith(text, isBlank);
}

QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const char16_t unit = text.at(end).unicode();
        bytes += pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes > maxBytes) {
            while (end > 0 && isBlank(text.at(end - 1).unicode()))
                --end;
            return text.left(end);
        }
        end += pair ? 2 : 1;
    }
    return text;
}

qsizetype validUtf8Prefix(const char* data, qsizetype size)
{
    auto* begin = reinterpret_cast<const unsigned char*>(data);
    auto* p = begin;
    auto* end = p + size;
    while (p < end) {
        // ASCII runs are by far the most common: skip them eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const int length = validSequenceLength(p, end);
        if (length == 0)
            break;
        p += length;
    }
    return p - begin;
}

bool isValidUtf8(const QByteArray& bytes)
{
    return validUtf8Prefix(bytes.constData(), bytes.size()) == bytes.size();
}

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    if (!isValidUtf8(bytes))
        return std::nullopt;
    return decodeUtf8Lenient(bytes);
}

QString decodeUtf8Lenient(const QByteArray& bytes)
{
    // QString::fromUtf8 drops one leading byte-order mark (only one): put it back.
    // The (pointer, size) form: Qt 5's QByteArray overload stops at the first NUL byte.
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    return bytes.startsWith("\xEF\xBB\xBF") ? QChar(0xFEFF) + text : text;
}

} // namespace velumo::kit
