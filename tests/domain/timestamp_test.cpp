/*
 * Checks that timestamps, held as microseconds since 1970 in UTC, are written as ISO 8601 and read
 * back from its variants. Expected dates come from fixed numbers or from Qt.
 */
#include "domain/timestamp.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace velumo;

TEST(Timestamp, WritesThreeOrSixFractionDigits)
{
    const qint64 base = 1714558272LL * 1000000; // 2024-05-01T10:11:12Z
    EXPECT_EQ(Timestamp::fromMicros(base + 345000).toIso(), QStringLiteral("2024-05-01T10:11:12.345Z"));
    EXPECT_EQ(Timestamp::fromMicros(base + 345678).toIso(), QStringLiteral("2024-05-01T10:11:12.345678Z"));
    EXPECT_EQ(Timestamp::fromMicros(base).toIso(), QStringLiteral("2024-05-01T10:11:12.000Z"));
    // One microsecond before 1970 belongs to the previous second, so division must round down, not
    // towards zero.
    EXPECT_EQ(Timestamp::fromMicros(-1).toIso(), QStringLiteral("1969-12-31T23:59:59.999999Z"));
}

TEST(Timestamp, WritesTheDateAsQtsIsoFormatDoes)
{
    // Includes a leap day and years before 1 and beyond four digits.
    const QDateTime times[] = {
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),          QDateTime(QDate(999, 12, 31), QTime(23, 59, 59), Qt::UTC),
        QDateTime(QDate(-44, 3, 15), QTime(12, 0, 5), Qt::UTC),    QDateTime(QDate(2024, 2, 29), QTime(9, 8, 7), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), QDateTime(QDate(12345, 6, 7), QTime(1, 2, 3), Qt::UTC),
    };
    for (const QDateTime& time : times) {
        const Timestamp stamp = Timestamp::fromMicros(time.toSecsSinceEpoch() * 1'000'000);
        EXPECT_EQ(stamp.toIso(), time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral(".000Z"));
    }
}

TEST(Timestamp, ParsesIsoForms)
{
    const qint64 utc = 1714558272LL * 1000000;
    // Offsets are taken off: 12:11:12+02:00 and 08:11:12-02:00 both give 10:11:12 UTC. The
    // fraction .5 means 500000 microseconds.
    const std::pair<const char*, qint64> cases[] = {
        {"2024-05-01T10:11:12Z", utc},
        {"2024-05-01T10:11:12.345678Z", utc + 345678},
        {"2024-05-01 12:11:12+02:00", utc},
        {"20240501T081112-0200", utc},
        {"2024-05-01T10:11:12.5Z", utc + 500000},
    };
    for (const auto& [text, micros] : cases)
        EXPECT_EQ(Timestamp::parseIso(QString::fromLatin1(text))->micros(), micros) << text;

    // A bare date means local midnight, so the expected value follows the machine's time zone.
    const QDateTime localMidnight(QDate(2024, 1, 2), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(Timestamp::parseIso(QStringLiteral("2024-01-02"))->micros(), localMidnight.toMSecsSinceEpoch() * 1000);

    // Impossible dates are refused, not rolled over, and a zone needs a time before it.
    for (const char* bad : {"", "yesterday", "2024-13-01", "2024-02-30", "2024-05-01T25:00", "2024-05-01Z"})
        EXPECT_FALSE(Timestamp::parseIso(QString::fromLatin1(bad))) << bad;
}
