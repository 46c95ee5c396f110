#pragma once
// The host program's side of the "velumo/platform" channel. Methods it does not know are answered
// "not implemented"; its error messages are English only.

#include "kit/engines/method_channel.h"

namespace velumo::host {

class NativeChannel {
public:
    // Serves the channel on the host's end of the main engine's messenger.
    explicit NativeChannel(kit::BinaryMessenger* hostEnd);
    ~NativeChannel();

    const kit::MethodChannel& channel() const { return m_channel; }

private:
    QCoro::Task<QVariant> handle(kit::MethodCall call);
    kit::MethodChannel m_channel;
};

// "trash": moves the item at the absolute path to the freedesktop trash and answers its new path there.
QVariant moveItemToTrash(const QVariant& arguments);

} // namespace velumo::host
