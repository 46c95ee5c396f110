/*
 * Builds a sort key by walking a text code point by code point: Han characters go through an ICU
 * transform, all others pass unchanged. The converter and its syllable cache live in thread-local
 * storage, so no lock is needed. preparePinyin() only forces that construction early; toPinyin()
 * works without it.
 */
#include "kit/pinyin/pinyin.h"

#include <QHash>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <memory>

namespace velumo::kit {

namespace {

// ICU transliterators are not thread-safe: each thread keeps its own, with its own syllable cache.
struct PinyinConverter {
    std::unique_ptr<icu::Transliterator> transliterator;
    QHash<char32_t, QString> syllables;

    PinyinConverter()
    {
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(
            "Han-Latin; NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            transliterator.reset();
    }

    QString syllable(char32_t c)
    {
        if (const auto it = syllables.constFind(c); it != syllables.constEnd())
            return *it;
        // The character itself is the fallback, and it is cached like a real syllable.
        QString result = QString::fromUcs4(&c, 1);
        if (transliterator) {
            icu::UnicodeString text(static_cast<UChar32>(c));
            transliterator->transliterate(text);
            // The length is passed because ICU's buffer need not end in a NUL.
            result = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
        }
        syllables.insert(c, result);
        return result;
    }
};

} // namespace

bool isSortHan(char32_t c)
{
    return c == 0x3007 || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

namespace {

PinyinConverter& threadConverter()
{
    thread_local PinyinConverter converter;
    return converter;
}

} // namespace

void preparePinyin()
{
    threadConverter();
}

QString toPinyin(const QString& text)
{
    PinyinConverter& converter = threadConverter();
    QString result;
    result.reserve(text.size() * 4);
    // toUcs4() joins surrogate pairs, so c is a whole character. For example "中a" becomes " zhong
    // a".
    for (const char32_t c : text.toUcs4()) {
        if (isSortHan(c))
            result += QLatin1Char(' ') + converter.syllable(c) + QLatin1Char(' ');
        else
            result += QString::fromUcs4(&c, 1);
    }
    return result;
}

} // namespace velumo::kit
