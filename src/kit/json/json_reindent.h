#pragma once
// Re-indenting JSON text without decoding its values.
//
// reindentJson checks that text is one strict JSON value (RFC 8259: no comments, no trailing commas,
// white space only between tokens) and writes it again with two spaces per level: each member and
// element on its own line, ": " after keys, {} and [] for empty containers, LF between lines and no
// final line break. Strings and numbers are copied as written (escapes, exponents and digits beyond
// double precision stay), members keep their order and duplicate keys are kept. Nesting depth is not
// limited by the call stack.

#include <QString>
#include <optional>

namespace velumo::kit {

// The re-indented text, or none when text is not valid JSON.
std::optional<QString> reindentJson(const QString& text);

} // namespace velumo::kit
