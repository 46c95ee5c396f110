#include "kit/engines/binary_messenger.h"

#include "kit/async/completer.h"
#include "kit/async/spawn.h"

#include <QTimer>

namespace velumo::kit {

namespace {

// Lets the event loop run once before going on, so that nothing is delivered inside the caller's call.
QCoro::Task<> nextTurn(QObject* context)
{
    Completer<bool> turn;
    QTimer::singleShot(0, context, [turn]() mutable { turn.complete(true); });
    co_await turn;
}

} // namespace

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

void BinaryMessenger::link(BinaryMessenger& a, BinaryMessenger& b)
{
    a.m_peer = &b;
    b.m_peer = &a;
}

void BinaryMessenger::setMessageHandler(const QString& channel, Handler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

QCoro::Task<BinaryMessenger::Reply> BinaryMessenger::send(const QString& channel, const QByteArray& message)
{
    QPointer<BinaryMessenger> peer = m_peer;
    co_await nextTurn(this);
    if (!peer)
        co_return std::nullopt;
    Reply reply = co_await peer->handle(channel, message);
    co_await nextTurn(this);
    co_return reply;
}

QCoro::Task<BinaryMessenger::Reply> BinaryMessenger::handle(QString channel, QByteArray message)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd())
        co_return std::nullopt;
    const Handler handler = *it; // the handler may replace itself while it runs
    co_return co_await handler(std::move(message));
}

} // namespace velumo::kit
