#pragma once
// A point in time with microsecond resolution, as the library's files and snapshots record it.
// JSON files carry it as ISO-8601 UTC text; the index stores it as an integer.

#include <QString>
#include <QtGlobal>
#include <compare>
#include <functional>
#include <optional>

namespace velumo {

class Timestamp {
public:
    constexpr Timestamp() = default;
    static constexpr Timestamp fromMicros(qint64 micros) { return Timestamp(micros); }
    static constexpr Timestamp fromMillis(qint64 millis) { return Timestamp(millis * 1000); }
    static Timestamp now();

    constexpr qint64 micros() const { return m_micros; }
    // Milliseconds since the epoch, rounded down.
    qint64 millis() const;

    // UTC text YYYY-MM-DDTHH:MM:SS.fffZ, with six fraction digits when the microseconds are not zero.
    QString toIso() const;

    // Any ISO-8601 date or date-time: YYYY-MM-DD or YYYYMMDD, optionally "T" or a blank and HH, HH:MM or
    // HH:MM:SS with an optional fraction, optionally "Z" or ±HH[[:]MM]. Without a zone the text is local time.
    static std::optional<Timestamp> parseIso(const QString& text);

    constexpr auto operator<=>(const Timestamp&) const = default;

private:
    constexpr explicit Timestamp(qint64 micros) : m_micros(micros) {}
    qint64 m_micros = 0;
};

// The source of the current time, injectable for tests.
using Clock = std::function<Timestamp()>;

} // namespace velumo
