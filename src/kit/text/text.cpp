#include "kit/text/text.h"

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

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    auto* end = p + bytes.size();
    while (p < end) {
        const int length = validSequenceLength(p, end);
        if (length == 0)
            return std::nullopt;
        p += length;
    }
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
