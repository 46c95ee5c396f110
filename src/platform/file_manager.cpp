/*
 * Sends requests to the desktop without waiting for it, and falls back from selecting an item to
 * opening its parent folder.
 */
#include "platform/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace velumo {

namespace {

void openParentOf(const QString& path)
{
    openFolderInFileManager(QFileInfo(path).absolutePath());
}

} // namespace

FileManager::FileManager() : openFolder(openFolderInFileManager), reveal(revealInFileManager) {}

void openFolderInFileManager(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void revealInFileManager(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openParentOf(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The URL is sent percent-encoded, so a space in the path travels as "%20".
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // The call returns at once and counts as failed after 5000 ms without an answer. The watcher
    // has no parent, so its handler must delete it, and `path` is captured by copy because the
    // answer comes after this function has returned.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* finished) {
        if (finished->isError())
            openParentOf(path);
        finished->deleteLater();
    });
}

} // namespace velumo
