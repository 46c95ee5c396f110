#pragma once
// Re-indenting JSON text without decoding its values.
//
// reindentJson checks that text is one strict JSON value (RFC 8259: no comments, no trailing commas,
// white space only between tokens) and writes it again with two spaces per level: each member and
// element on its own line, ": " after keys, {} and [] for empty containers, LF between lines and no
// final line break. Strings and numbers are copied as written (escapes, exponents and digits beyond
// double precision stay), members keep their order and duplicate keys are kept. Nesting is followed on an
// explicit stack, never the call stack, and bounded: each level indents every line inside it, so deeper
// text would give an output that grows with the square of the input.

#include <QString>
#include <optional>

namespace velumo::kit {

// Containers nested deeper than this are not re-indented.
inline constexpr int kReindentMaxDepth = 64;

// The re-indented text, or none when text is not valid JSON or nests containers more than `maxDepth` deep.
// Time and output are linear in the length of the text (at most 2 * maxDepth + 2 characters per input
// character), and the text is refused as soon as it goes deeper.
std::optional<QString> reindentJson(const QString& text, int maxDepth = kReindentMaxDepth);

} // namespace velumo::kit
