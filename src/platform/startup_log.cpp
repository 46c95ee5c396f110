/*
 * Stamps a message with the local time and appends it to the file the environment names, giving up
 * silently on failure.
 */
#include "platform/startup_log.h"

#include <cstdio>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace velumo {
namespace {

// Local time as 2024-03-07T09:05:01.250, or 2024-03-07T09:05:01.250123 when the microseconds are not zero.
QByteArray localIsoTime()
{
    const auto now = std::chrono::system_clock::now();
    // One count of microseconds feeds both parts, so they cannot disagree: 1250123 splits into 1
    // second and the fraction 250123, printed as .250 and then 123.
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    const int fraction = static_cast<int>(micros % 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[48];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                     fraction / 1000);
    QByteArray result(text, length);
    // The padding keeps the digits in place: a remainder of 7 after .250 gives .250007, where a
    // bare 7 would read as .2507.
    if (fraction % 1000 != 0)
        result += QByteArray::number(fraction % 1000).rightJustified(3, '0');
    return result;
}

} // namespace

void startupLog(const QString& message) noexcept
{
    // Building the strings can throw, and an exception leaving a noexcept function would end the
    // program.
    try {
        const QByteArray path = qgetenv("VELUMO_STARTUP_LOG");
        if (path.isEmpty())
            return;
        const QByteArray line = localIsoTime() + ' ' + message.toUtf8() + '\n';
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        // One write with O_APPEND keeps lines of the two engines whole.
        [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
        ::fsync(fd);
        ::close(fd);
    } catch (...) {
        // Logging must never disturb start-up.
    }
}

} // namespace velumo
