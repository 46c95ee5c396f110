#pragma once
// Moving a file or folder of the library into the system trash, through the host program's
// "velumo/platform" channel (method "trash", the absolute path as the argument).

#include "kit/engines/method_channel.h"
#include "l10n/l.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace velumo {

// The host could not move an item to the system trash. Its message is the host's; it prints as the Chinese
// systemTrashFailed with that message.
class TrashException : public kit::Exception {
public:
    using kit::Exception::Exception;
    QString typeName() const override { return QStringLiteral("TrashException"); }
    QString toString() const override { return L::forLanguage(QStringLiteral("zh")).systemTrashFailed(message()); }
};

class SystemTrash {
public:
    // The channel "velumo/platform" on the given engine's messenger (owned elsewhere).
    explicit SystemTrash(kit::BinaryMessenger* messenger);
    virtual ~SystemTrash() = default;

    // Answers the item's new path in the trash, or none when the system gives no new location. A host
    // error becomes TrashException (its message, else its code); other failures pass unchanged.
    // Virtual so that tests can put a failing trash in its place.
    virtual QCoro::Task<std::optional<QString>> moveToTrash(const QString& path) const;

private:
    kit::MethodChannel m_channel;
};

} // namespace velumo
