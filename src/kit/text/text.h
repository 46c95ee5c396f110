#pragma once
// Text helpers shared by every subsystem: the white-space sets, trimming and strict UTF-8 decoding.

#include <QByteArray>
#include <QString>
#include <optional>

namespace velumo::kit {

// The blank set of ECMAScript's \s and String.trim: U+0009–000D, U+0020, U+00A0, U+1680, U+2000–200A,
// U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
bool isJsSpace(char32_t c);

// The blank set used where the system trims names and texts: the ECMAScript set plus U+0085.
bool isBlank(char32_t c);

// The ECMAScript blank set as a PCRE2 character class, to write in place of \s.
inline constexpr const char* kSpaceClass =
    "[\\x{09}-\\x{0D}\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]";
// ECMAScript's '.': any character but a line terminator.
inline constexpr const char* kAnyCharClass = "[^\\n\\r\\x{2028}\\x{2029}]";

// String.trim of ECMAScript.
QString trimJs(const QString& text);
// Trims the system's blank set (with U+0085).
QString trimBlank(const QString& text);
// The text cut after its last whole character that fits maxBytes bytes of UTF-8 (a surrogate pair is one
// character of 4 bytes, an unpaired surrogate counts 3), without the blanks the cut leaves at its end; the
// text itself when it fits.
QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes);

// Decodes UTF-8 strictly: std::nullopt for invalid or incomplete sequences, overlong forms, surrogates
// and code points above U+10FFFF. A byte-order mark is kept as U+FEFF.
std::optional<QString> decodeUtf8Strict(const QByteArray& bytes);

// The number of leading bytes that are complete, valid UTF-8 sequences (by the rules of decodeUtf8Strict):
// the whole size for valid text; otherwise the offset of the first invalid or incomplete sequence. Lets a
// caller check text that arrives in pieces without decoding it: fewer than 4 bytes left over may be a
// sequence cut by the end of the piece.
qsizetype validUtf8Prefix(const char* data, qsizetype size);
// True when the bytes are valid UTF-8, as decodeUtf8Strict would accept them.
bool isValidUtf8(const QByteArray& bytes);

// Decodes UTF-8, replacing each malformed sequence with U+FFFD. A byte-order mark is kept as U+FEFF.
QString decodeUtf8Lenient(const QByteArray& bytes);

} // namespace velumo::kit
