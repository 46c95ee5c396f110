/*
 * Sends host calls whose outcome nobody waits for, over a channel built on the engine's messenger.
 */
#include "platform/platform_services.h"

#include "kit/async/spawn.h"

namespace velumo {

PlatformServices::PlatformServices(kit::BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), m_messenger(messenger), m_channel(QStringLiteral("velumo/platform"), messenger),
      m_shareExport(m_channel)
{
}

PlatformServices::~PlatformServices() = default;

void PlatformServices::post(const QString& method, const QVariant& arguments) const
{
    // The lambda captures nothing and takes its data by value, so the coroutine's frame owns it
    // after post has returned.
    auto call = [](kit::MethodChannel channel, QString method, QVariant arguments) -> QCoro::Task<> {
        try {
            co_await channel.invokeMethod(method, arguments);
        } catch (...) {
            // Fire and forget: a host that does not answer changes nothing here.
        }
    };
    kit::spawn(call(m_channel, method, arguments));
}

} // namespace velumo
