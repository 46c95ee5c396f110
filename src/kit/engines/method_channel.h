#pragma once
// Named method channels over a BinaryMessenger with the standard codec: values are null, booleans,
// numbers, texts, lists and maps (QVariant holding those), encoded as CBOR. A call is answered with a
// value, an error (code, message, details) or "not implemented" when the other side has no handler or
// does not know the method.

#include "kit/engines/binary_messenger.h"
#include "kit/error.h"

#include <QVariant>

namespace velumo::kit {

// An error answered by the other side of a channel.
class PlatformException : public Exception {
public:
    PlatformException(QString code, std::optional<QString> message = std::nullopt, QVariant details = {});

    QString typeName() const override { return QStringLiteral("PlatformException"); }
    // "PlatformException(code, message, details)", null parts written as "null".
    QString toString() const override;

    const QString& code() const { return m_code; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QVariant& details() const { return m_details; }

private:
    QString m_code;
    std::optional<QString> m_errorMessage;
    QVariant m_details;
};

// The other side has no handler for the channel or does not know the method.
VELUMO_EXCEPTION(MissingPluginException);

struct MethodCall {
    QString method;
    QVariant arguments;
};

class MethodChannel {
public:
    // Answers a call with a value; throws PlatformException to answer an error and MissingPluginException
    // for an unknown method. Any other failure is answered as the error "error" with its text form.
    using CallHandler = std::function<QCoro::Task<QVariant>(MethodCall call)>;

    MethodChannel(QString name, BinaryMessenger* messenger);

    const QString& name() const { return m_name; }

    // Calls a method on the other side. Throws PlatformException for an error answer and
    // MissingPluginException for "not implemented".
    QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& arguments = {}) const;

    // Sets or (empty) removes this side's handler.
    void setMethodCallHandler(CallHandler handler) const;

private:
    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
};

} // namespace velumo::kit
