#pragma once
// One end of a two-way message link between two engines, or between an engine and the host program.
// A message sent on one end reaches the handler registered for its channel name on the other end; both
// the delivery and the reply are queued on the event loop, never run inside the sending call. A channel
// without a handler on the other end answers with no reply (the "not implemented" answer).

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace velumo::kit {

class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    using Reply = std::optional<QByteArray>;
    // A handler answers a message with reply bytes, or std::nullopt for "not implemented".
    using Handler = std::function<QCoro::Task<Reply>(QByteArray message)>;

    explicit BinaryMessenger(QObject* parent = nullptr);

    // Connects two ends; each sends to the other. An end is linked to at most one peer.
    static void link(BinaryMessenger& a, BinaryMessenger& b);

    // Sets or (with an empty handler) removes the handler of a channel on this end.
    void setMessageHandler(const QString& channel, Handler handler);

    // Sends a message to the peer's handler of `channel`; no reply when the peer has no handler, the peer
    // is gone, or the handler failed.
    QCoro::Task<Reply> send(const QString& channel, const QByteArray& message);

private:
    QCoro::Task<Reply> handle(QString channel, QByteArray message);

    QPointer<BinaryMessenger> m_peer;
    QHash<QString, Handler> m_handlers;
};

} // namespace velumo::kit
