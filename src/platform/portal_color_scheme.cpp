/*
 * Turns the portal's colour-scheme setting into calls of one callback with true or false. The
 * change signal is connected first and the current value requested after it; both answers pass
 * through prefersDark to the callback stored in Watch. Watch is a child of the owner and the
 * parent of the pending call, so the owner's destruction ends both.
 */
#include "platform/portal_color_scheme_p.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>

namespace velumo::portal {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's Read answers the value wrapped in one more variant than SettingChanged carries.
bool prefersDark(QVariant value)
{
    // Unwraps however many layers there are, so both shapes end at the plain number: 1 gives true;
    // 0, 2 or a value that does not convert gives false.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok && scheme == 1;
}

class Watch : public QObject {
    Q_OBJECT
public:
    Watch(QObject* owner, std::function<void(bool)> onDark) : QObject(owner), m_onDark(std::move(onDark)) {}

public Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
    {
        // The signal reports changes of other portal settings too.
        if (group == kGroup && key == kKey)
            m_onDark(prefersDark(value.variant()));
    }

public:
    std::function<void(bool)> m_onDark;
};

} // namespace

void watchColorScheme(QObject* owner, std::function<void(bool dark)> onDark)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* watch = new Watch(owner, std::move(onDark));
    // Connecting before reading leaves no gap in which a change could go unnoticed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), watch,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    // The call is given up after 2000 ms; an error reply leaves the callback uncalled.
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), watch);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, watch, [watch](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError())
            watch->m_onDark(prefersDark(QVariant::fromValue(reply.value())));
    });
}

} // namespace velumo::portal

#include "portal_color_scheme.moc"
