/*
 * Turns method calls into CBOR envelopes, and the answers back into values or exceptions.
 * invokeMethod encodes a call, awaits the messenger's reply and tells a value from an error by the
 * array's size. On the answering side, the wrapper registered by setMethodCallHandler decodes the
 * call, awaits the handler and encodes its result or what it throws, so a failure crosses the link
 * as data and is thrown anew at the caller.
 */
#include "kit/engines/method_channel.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

namespace velumo::kit {

namespace {

// Envelopes: a call is the map {"method": text, "args": value}; a success answer is [value]; an error
// answer is [code, message or null, details].
QByteArray encodeCall(const QString& method, const QVariant& arguments)
{
    QCborMap call;
    call.insert(QStringLiteral("method"), method);
    call.insert(QStringLiteral("args"), QCborValue::fromVariant(arguments));
    return call.toCborValue().toCbor();
}

QByteArray encodeSuccess(const QVariant& value)
{
    return QCborArray{QCborValue::fromVariant(value)}.toCborValue().toCbor();
}

QByteArray encodeError(const QString& code, const std::optional<QString>& message, const QVariant& details)
{
    // A missing message travels as null, not as an empty text, so that invokeMethod can restore
    // std::nullopt.
    return QCborArray{code, message ? QCborValue(*message) : QCborValue(nullptr), QCborValue::fromVariant(details)}
        .toCborValue()
        .toCbor();
}

QString textOrNull(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}

} // namespace

// The base is initialized before the members, so message and code are read before they are moved
// from. Without a message, the code serves as the text.
PlatformException::PlatformException(QString code, std::optional<QString> message, QVariant details)
    : Exception(message ? *message : code), m_code(std::move(code)), m_errorMessage(std::move(message)),
      m_details(std::move(details))
{
}

QString PlatformException::toString() const
{
    const QString details = m_details.isNull() ? QStringLiteral("null") : m_details.toString();
    // One arg call fills all three places at once, so a "%2" inside a code or message is not taken
    // for a placeholder.
    return QStringLiteral("PlatformException(%1, %2, %3)").arg(m_code, textOrNull(m_errorMessage), details);
}

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger)
    : m_name(std::move(name)), m_messenger(messenger)
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const
{
    // The copy lives in the coroutine's frame, so the code after the co_await reads no member of a
    // channel that may be gone by then.
    const QString channel = m_name;
    const auto notImplemented = [&] {
        return MissingPluginException(QStringLiteral("No implementation found for method %1 on channel %2")
                                          .arg(method, channel));
    };
    if (!m_messenger)
        throw notImplemented();
    const QByteArray call = encodeCall(method, arguments);
    const BinaryMessenger::Reply reply = co_await m_messenger->send(channel, call);
    if (!reply)
        throw notImplemented();
    // Bytes that hold no CBOR array give an empty one, which fits neither size below and ends as
    // "bad_envelope".
    const QCborArray envelope = QCborValue::fromCbor(*reply).toArray();
    if (envelope.size() == 1)
        co_return envelope.at(0).toVariant();
    if (envelope.size() == 3) {
        const QCborValue message = envelope.at(1);
        throw PlatformException(envelope.at(0).toString(),
                                message.isString() ? std::optional<QString>(message.toString()) : std::nullopt,
                                envelope.at(2).toVariant());
    }
    throw PlatformException(QStringLiteral("bad_envelope"), QStringLiteral("Invalid reply on channel ") + channel);
}

void MethodChannel::setMethodCallHandler(CallHandler handler) const
{
    if (!m_messenger)
        return;
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    // The wrapper holds its own copy of the handler and nothing of this channel, so the handler
    // stays registered on the messenger after the channel object is gone.
    m_messenger->setMessageHandler(
        m_name, [handler](QByteArray message) -> QCoro::Task<BinaryMessenger::Reply> {
            const QCborMap envelope = QCborValue::fromCbor(message).toMap();
            MethodCall call{envelope.value(QStringLiteral("method")).toString(),
                            envelope.value(QStringLiteral("args")).toVariant()};
            // The std::exception branch has to come last, as the other two types derive from it;
            // placed first, it would turn "not implemented" into an error.
            try {
                const QVariant result = co_await handler(std::move(call));
                co_return encodeSuccess(result);
            } catch (const PlatformException& error) {
                co_return encodeError(error.code(), error.errorMessage(), error.details());
            } catch (const MissingPluginException&) {
                co_return std::nullopt;
            } catch (const std::exception& error) {
                // A std::runtime_error("disk full") reaches the caller as PlatformException(error,
                // disk full, null); its own type is lost.
                co_return encodeError(QStringLiteral("error"), describeException(error), {});
            }
        });
}

} // namespace velumo::kit
