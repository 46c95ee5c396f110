#include "host/native_channel.h"

#include <QFile>

namespace velumo::host {

NativeChannel::NativeChannel(kit::BinaryMessenger* hostEnd) : m_channel(QStringLiteral("velumo/platform"), hostEnd)
{
    m_channel.setMethodCallHandler([this](kit::MethodCall call) { return handle(std::move(call)); });
}

NativeChannel::~NativeChannel()
{
    m_channel.setMethodCallHandler({});
}

QCoro::Task<QVariant> NativeChannel::handle(kit::MethodCall call)
{
    if (call.method == QLatin1String("trash"))
        co_return moveItemToTrash(call.arguments);
    throw kit::MissingPluginException(call.method);
}

QVariant moveItemToTrash(const QVariant& arguments)
{
    if (arguments.userType() != QMetaType::QString)
        throw kit::PlatformException(QStringLiteral("bad_args"), QStringLiteral("path required"));
    QFile item(arguments.toString());
    if (!item.exists())
        throw kit::PlatformException(QStringLiteral("trash_failed"),
                                     QStringLiteral("The file “%1” doesn’t exist.").arg(item.fileName()));
    if (!item.moveToTrash())
        throw kit::PlatformException(QStringLiteral("trash_failed"), item.errorString());
    // After the move QFile names the item's place in the trash.
    return item.fileName();
}

} // namespace velumo::host
