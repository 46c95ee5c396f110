#pragma once
// Identifiers of libraries, pages, saved views and trash entries (UUID version 7, lower-case hyphenated
// text) and the rule for library-relative paths.

#include "domain/timestamp.h"

#include <QString>
#include <optional>

namespace velumo {

// A new identifier for the given time (default: now) with random bits from the secure generator.
// Identifiers of one millisecond are not ordered among themselves.
QString newUuidV7(std::optional<Timestamp> now = std::nullopt);

// True for exactly 8-4-4-4-12 lower-case hex digits; version and variant are not checked.
bool isValidId(const QString& text);

// True for a non-empty "/"-separated relative path without backslashes, empty segments, "." or "..".
bool isValidRelativePath(const QString& path);

} // namespace velumo
