#pragma once
// The start-up log: when the environment variable VELUMO_STARTUP_LOG names a file, start-up steps of both
// engines append one line each to it: the local time in ISO-8601 form without a zone (milliseconds, and
// microseconds when they are not zero), a blank and the message.

#include <QString>

namespace velumo {

// Appends one line, synchronously and flushed to the disk, creating the file when missing. Does nothing
// when the variable is unset or empty. Never fails: a file-system failure is ignored.
void startupLog(const QString& message) noexcept;

} // namespace velumo
