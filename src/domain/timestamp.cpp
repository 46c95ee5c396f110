/*
 * Converts between a count of microseconds since the epoch and ISO-8601 text. Both directions
 * split the value into whole seconds, which Qt turns into or out of a calendar date, and a
 * microsecond fraction handled here. Rounding down keeps that fraction non-negative, also for
 * times before 1970.
 */
#include "domain/timestamp.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>
#include <cstdlib>

namespace velumo {

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;

qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division truncates toward zero, so a quotient with a remainder and operands of opposite
    // signs is one too high: -1500 / 1000 gives -1, corrected to -2.
    qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

Timestamp Timestamp::now()
{
    using namespace std::chrono;
    return fromMicros(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

qint64 Timestamp::millis() const
{
    return floorDiv(m_micros, 1000);
}

QString Timestamp::toIso() const
{
    // For -1 microsecond this gives second -1 and fraction 999999, written as
    // 1969-12-31T23:59:59.999999Z.
    const qint64 seconds = floorDiv(m_micros, kMicrosPerSecond);
    const qint64 fraction = m_micros - seconds * kMicrosPerSecond;
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    // Written from the date's and time's fields: QDateTime::toString goes through Qt's calendar registry, whose
    // first use from several threads at once can crash, and page metadata is written on several threads.
    const QDate date = utc.date();
    const QTime time = utc.time();
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString text = date.year() < 0 ? QStringLiteral("-") : QString();
    text += QStringLiteral("%1").arg(std::abs(date.year()), 4, 10, QLatin1Char('0'));
    text += QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day());
    text += QLatin1Char('T') + twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute()) + QLatin1Char(':')
            + twoDigits(time.second());
    // A fraction of 120000 is written ".120Z", and 120500 is written ".120500Z".
    if (fraction % 1000 == 0)
        text += QStringLiteral(".%1Z").arg(fraction / 1000, 3, 10, QLatin1Char('0'));
    else
        text += QStringLiteral(".%1Z").arg(fraction, 6, 10, QLatin1Char('0'));
    return text;
}

std::optional<Timestamp> Timestamp::parseIso(const QString& text)
{
    // Each thread compiles its own pattern once. A zone is accepted only after an hour, and \z,
    // unlike $, refuses a trailing newline. In "20240115" the year group gives back digits until
    // month and day fit, leaving 2024.
    thread_local const QRegularExpression pattern(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "(?:(Z)|([+-])(\\d\\d)(?::?(\\d\\d))?)?)?\\z"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QTime time(hour, minute, second);
    // The pattern checks only digit counts; this refuses values such as February 30 or hour 24.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    qint64 fractionMicros = 0;
    // Pads or cuts to six digits without rounding: "5" becomes 500000 microseconds, and a seventh
    // digit is dropped.
    if (const QString digits = m.captured(7); !digits.isEmpty())
        fractionMicros = digits.left(6).leftJustified(6, QLatin1Char('0')).toLongLong();

    qint64 seconds;
    if (!m.captured(8).isEmpty()) {
        seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    } else if (!m.captured(9).isEmpty()) {
        // Missing offset minutes convert to 0. For +08:00 the offset is 28800 seconds, subtracted
        // because local time there runs ahead of UTC: 08:00+08:00 is 00:00Z.
        const int offset = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60;
        seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch()
                  - (m.captured(9) == QLatin1String("-") ? -offset : offset);
    } else {
        seconds = QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch();
    }
    return fromMicros(seconds * kMicrosPerSecond + fractionMicros);
}

} // namespace velumo
