/*
 * Asks the host to trash one path and translates its answer or error for the caller.
 */
#include "platform/system_trash.h"

namespace velumo {

SystemTrash::SystemTrash(kit::BinaryMessenger* messenger) : m_channel(QStringLiteral("velumo/platform"), messenger) {}

QCoro::Task<std::optional<QString>> SystemTrash::moveToTrash(const QString& path) const
{
    const QString method = QStringLiteral("trash");
    const QVariant argument = path;
    QVariant result;
    try {
        result = co_await m_channel.invokeMethod(method, argument);
    } catch (const kit::PlatformException& error) {
        throw TrashException(error.errorMessage().value_or(error.code()));
    }
    // Failures have already thrown, so a null answer here is a success without a new path.
    if (result.isNull())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace velumo
