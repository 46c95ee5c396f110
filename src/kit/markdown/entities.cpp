/*
 * Decodes backslash escapes and character references in raw text. unescapeText() makes one pass
 * from left to right and hands each unescaped "&" to scanEntity(), which either reports where the
 * reference ends or fails, in which case the "&" stays literal. Decoded characters are not scanned
 * again, so "&amp;lt;" becomes "&lt;".
 */
#include "kit/markdown/entities_p.h"

#include "kit/markdown/chars_p.h"

namespace velumo::kit::markdown {

namespace {

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Zero, surrogates and values beyond U+10FFFF become U+FFFD, so the result is valid UTF-16.
QString fromCodePoint(uint code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

} // namespace

// Expects `pos` at the "&", which it does not check. Answers the index after the ";", or -1 with
// `out` untouched. For "&#65;" the digits give 6 * 10 + 5 = 65, so `out` is "A" and the result is
// pos + 5.
int scanEntity(QStringView text, int pos, QString& out)
{
    const int n = text.size();
    int i = pos + 1;
    if (i < n && text.at(i) == QLatin1Char('#')) {
        ++i;
        const bool hex = i < n && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'));
        if (hex)
            ++i;
        const int digitsStart = i;
        uint code = 0;
        // These limits also keep `code` from overflowing. An eighth decimal digit ends the loop
        // and then fails the test for ";".
        const int maxDigits = hex ? 6 : 7;
        while (i < n && i - digitsStart < maxDigits) {
            const char16_t u = text.at(i).unicode();
            int digit;
            if (u >= '0' && u <= '9')
                digit = u - '0';
            else if (hex && u >= 'a' && u <= 'f')
                digit = u - 'a' + 10;
            else if (hex && u >= 'A' && u <= 'F')
                digit = u - 'A' + 10;
            else
                break;
            code = code * (hex ? 16 : 10) + static_cast<uint>(digit);
            ++i;
        }
        if (i == digitsStart || i >= n || text.at(i) != QLatin1Char(';'))
            return -1;
        out = fromCodePoint(code);
        return i + 1;
    }
    const int nameStart = i;
    // Reads 33 characters at most, so a long word after "&" costs little.
    while (i < n && i - nameStart <= 32 && isAsciiAlnum(text.at(i)))
        ++i;
    if (i == nameStart || i >= n || text.at(i) != QLatin1Char(';'))
        return -1;
    const auto characters = lookupEntity(text.mid(nameStart, i - nameStart));
    if (!characters)
        return -1;
    out = *characters;
    return i + 1;
}

QString unescapeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n;) {
        const QChar c = text.at(i);
        // A backslash before anything else, or at the end, stays in the text.
        if (c == QLatin1Char('\\') && i + 1 < n && isAsciiPunctuation(text.at(i + 1))) {
            out += text.at(i + 1);
            i += 2;
        } else if (c == QLatin1Char('&')) {
            QString characters;
            const int end = scanEntity(text, i, characters);
            if (end < 0) {
                out += c;
                ++i;
            } else {
                out += characters;
                i = end;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace velumo::kit::markdown
