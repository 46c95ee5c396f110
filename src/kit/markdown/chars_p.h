#pragma once
// Character classes of the Markdown grammar, shared by the block, link and inline parsers.

#include <QChar>
#include <QStringView>

namespace velumo::kit::markdown {

inline bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// ASCII punctuation, the characters a backslash escapes.
inline bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// Blank, tab, line feed, carriage return, form feed and the Unicode space separators.
inline bool isUnicodeWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
    return c.category() == QChar::Separator_Space;
}

// The text without the spaces, tabs and line feeds at its ends: the white space that Markdown trims from
// the content of paragraphs, headings and info strings (a no-break space, say, stays).
inline QStringView trimSpacesTabs(QStringView text)
{
    const auto isTrimmed = [](QChar c) { return isSpaceOrTab(c) || c == QLatin1Char('\n'); };
    while (!text.isEmpty() && isTrimmed(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isTrimmed(text.back()))
        text.chop(1);
    return text;
}

// Unicode punctuation for delimiter flanking: ASCII punctuation and the Unicode categories P* (punctuation)
// and S* (symbols: £, €, →, emoji). Takes a code point, so that characters beyond the BMP count too.
inline bool isPunctuation(char32_t c)
{
    if (c < 0x80)
        return isAsciiPunctuation(QChar(static_cast<char16_t>(c)));
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

inline bool isUnicodeWhitespace(char32_t c)
{
    return c < 0x10000 ? isUnicodeWhitespace(QChar(static_cast<char16_t>(c)))
                       : QChar::category(c) == QChar::Separator_Space;
}

} // namespace velumo::kit::markdown
