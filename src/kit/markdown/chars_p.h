#pragma once
// Character classes of the Markdown grammar, shared by the block, link and inline parsers.

#include <QChar>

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

// ASCII punctuation and the Unicode punctuation categories (for delimiter flanking).
inline bool isPunctuation(QChar c)
{
    if (c.unicode() < 0x80)
        return isAsciiPunctuation(c);
    switch (c.category()) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

} // namespace velumo::kit::markdown
