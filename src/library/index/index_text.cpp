#include "library/index/index_text.h"

#include "kit/text/text.h"

#include <QStringList>
#include <algorithm>

namespace velumo {

namespace {

// Calls `visit(codePoint, start, length)` for each code point of the text (a lone surrogate is one).
template<typename Visit>
void forEachCodePoint(const QString& text, Visit visit)
{
    const int size = int(text.size());
    for (int i = 0; i < size;) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text.at(i + 1)), i, 2);
            i += 2;
        } else {
            visit(char32_t(c.unicode()), i, 1);
            ++i;
        }
    }
}

bool containsCjk(const QString& text)
{
    bool found = false;
    forEachCodePoint(text, [&](char32_t c, int, int) { found = found || isCjk(c); });
    return found;
}

// Splits at every run of characters that are neither letters nor digits.
QStringList letterDigitRuns(const QString& text)
{
    QStringList runs;
    QString current;
    forEachCodePoint(text, [&](char32_t c, int start, int length) {
        if (QChar::isLetterOrNumber(c)) {
            current += QStringView(text).mid(start, length);
        } else if (!current.isEmpty()) {
            runs << current;
            current.clear();
        }
    });
    if (!current.isEmpty())
        runs << current;
    return runs;
}

// Splits at runs of the ECMAScript blank set (U+0085 is not a separator here).
QStringList words(const QString& text)
{
    QStringList result;
    QString current;
    for (const QChar c : text) {
        if (kit::isJsSpace(c.unicode())) {
            if (!current.isEmpty())
                result << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        result << current;
    return result;
}

} // namespace

bool isCjk(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F);
}

namespace {

// Calls `visit(start, length)` for each CJK character of the text. Units below U+3040 are neither
// CJK nor surrogates, so most of a text is passed over without decoding it.
template<typename Visit>
void forEachCjk(const QString& text, Visit visit)
{
    const QChar* units = text.constData();
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        const char16_t u = units[i].unicode();
        if (u < 0x3040)
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < size && units[i + 1].isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(u, units[i + 1].unicode());
            if (isCjk(c))
                visit(i, 2);
            ++i;
        } else if (isCjk(u)) {
            visit(i, 1);
        }
    }
}

} // namespace

QString segment(const QString& text)
{
    // The CJK characters are counted first: most texts have none and are given back without a copy, and the
    // others are written once into a result of the right size.
    qsizetype cjk = 0;
    forEachCjk(text, [&](int, int) { ++cjk; });
    if (cjk == 0)
        return text;
    QString result(text.size() + 2 * cjk, Qt::Uninitialized);
    QChar* out = result.data();
    const QChar* in = text.constData();
    int copied = 0; // units of the text written so far
    forEachCjk(text, [&](int start, int length) {
        out = std::copy(in + copied, in + start, out);
        *out++ = QLatin1Char(' ');
        out = std::copy(in + start, in + start + length, out);
        *out++ = QLatin1Char(' ');
        copied = start + length;
    });
    std::copy(in + copied, in + text.size(), out);
    return result;
}

QString linkKey(const QString& target)
{
    const QString trimmed = kit::trimBlank(target);
    int slashes = 0;
    while (slashes < trimmed.size() && trimmed.at(slashes) == QLatin1Char('/'))
        ++slashes;
    return trimmed.mid(slashes).toLower();
}

std::optional<QString> toFtsQuery(const QString& text)
{
    QStringList phrases;
    for (const QString& word : words(kit::trimBlank(text))) {
        const QStringList tokens = letterDigitRuns(segment(word));
        if (tokens.isEmpty())
            continue;
        QString phrase = QLatin1Char('"') + tokens.join(QLatin1Char(' ')) + QLatin1Char('"');
        if (!containsCjk(tokens.last()))
            phrase += QLatin1Char('*');
        phrases << phrase;
    }
    if (phrases.isEmpty())
        return std::nullopt;
    return phrases.join(QStringLiteral(" AND "));
}

} // namespace velumo
