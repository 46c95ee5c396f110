#pragma once
// Chinese characters to pinyin for sort keys, through ICU's "Han-Latin" transform with tone marks removed.

#include <QString>

namespace velumo::kit {

// True for the Han characters that sort keys convert: U+3007, U+3400–4DBF, U+4E00–9FFF, U+F900–FAFF.
bool isSortHan(char32_t c);

// Each Han character becomes its toneless syllable with a blank on either side; other characters stay.
// Syllables are memoised per code point and thread; ICU failures leave the character as it is.
QString toPinyin(const QString& text);

// Makes this thread's converter. The first one in the process compiles ICU's transform rules, which takes a
// noticeable fraction of a second; ICU keeps them, so converters made afterwards in other threads are quick.
// Start-up calls it on a worker thread, long before the first sorted list needs pinyin.
void preparePinyin();

} // namespace velumo::kit
