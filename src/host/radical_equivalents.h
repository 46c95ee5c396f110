#pragma once
// CJK radicals and strokes that look like a unified ideograph (⽂ U+2F42 and 文 U+6587, ⻔ U+2ED4 and 门
// U+95E8, ㇐ U+31D0 and 一 U+4E00): fonts such as Noto CJK draw each pair with one glyph. Pure; any thread.

#include <optional>

namespace velumo::host {

// The unified ideograph the radical or stroke looks like, or none for any other character.
std::optional<char32_t> equivalentIdeograph(char32_t character);

} // namespace velumo::host
