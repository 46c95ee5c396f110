/*
 * Turns a list of file paths into a popup menu that copies, reveals or mails them. The menu asks
 * shareMenuEntries which rows to show and binds each to the matching function of a ShareActions.
 * The desktop's own set reaches the clipboard, the session bus and a detached helper process. One
 * conversion from paths to URLs serves both the clipboard and the file manager call.
 */
#include "host/share_menu.h"

#include "l10n/l.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace velumo::host {

namespace {

QList<QUrl> fileUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

void copyFiles(const QStringList& paths)
{
    // The clipboard takes ownership of the data, so nothing here deletes it.
    QGuiApplication::clipboard()->setMimeData(filesMimeData(paths));
}

void openFirstFolder(const QStringList& paths)
{
    // first() needs a non-empty list, which revealFiles checks before it comes here. For
    // /home/a/b.pdf the folder opened is /home/a.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}

// Falls back to opening a folder in two cases: at once when there is no session bus, or later when
// the call is answered with an error.
void revealFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFirstFolder(paths);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    QStringList uris;
    for (const QUrl& url : fileUrls(paths))
        uris.append(url.toString(QUrl::FullyEncoded));
    call << uris << QString();
    // The call is asynchronous so the interface does not wait for a file manager to start. The
    // watcher has no parent and must delete itself; the paths are captured by value because the
    // reply comes after this function has returned.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [paths](QDBusPendingCallWatcher* done) {
        if (done->isError())
            openFirstFolder(paths);
        done->deleteLater();
    });
}

QString mailHelper()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

} // namespace

QList<ShareMenuEntry> shareMenuEntries(const L& texts, bool hasFiles, bool canMail)
{
    using Kind = ShareMenuEntry::Kind;
    QList<ShareMenuEntry> entries{
        {Kind::copy, QStringLiteral("share:copy"), texts.shareCopyFiles(), hasFiles},
        {Kind::reveal, QStringLiteral("share:reveal"), texts.revealInFileManager(), hasFiles},
    };
    if (canMail)
        entries.append({Kind::mail, QStringLiteral("share:mail"), texts.shareSendByEmail(), hasFiles});
    return entries;
}

ShareActions ShareActions::system()
{
    ShareActions actions{copyFiles, revealFiles, {}};
    // Without a helper `mail` stays empty, and showShareMenu then leaves the mail row out rather
    // than disabling it.
    if (const QString helper = mailHelper(); !helper.isEmpty()) {
        actions.mail = [helper](const QStringList& paths) {
            QStringList arguments;
            // Every path is absolute, so none can pass for one of the helper's options.
            for (const QString& path : paths)
                arguments << QStringLiteral("--attach") << path;
            QProcess::startDetached(helper, arguments);
        };
    }
    return actions;
}

QMimeData* filesMimeData(const QStringList& paths)
{
    auto* data = new QMimeData;
    const QList<QUrl> urls = fileUrls(paths);
    data->setUrls(urls);
    QByteArray copied = QByteArrayLiteral("copy");
    for (const QUrl& url : urls)
        copied += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    return data;
}

QMenu* showShareMenu(QWidget* window, const QRectF& anchor, const QStringList& paths, const ShareActions& actions)
{
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("share:menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu takes the window's palette and font, as the rest of the window's controls do.
    menu->setAttribute(Qt::WA_WindowPropagation);
    for (const ShareMenuEntry& entry : shareMenuEntries(L::of(*window), !paths.isEmpty(), bool(actions.mail))) {
        QAction* action = menu->addAction(entry.title);
        action->setObjectName(entry.key);
        action->setEnabled(entry.enabled);
        // The function is copied because `actions` is a reference, by default to a temporary that
        // ends with the call, while the row is clicked later.
        std::function<void(const QStringList&)> run = entry.kind == ShareMenuEntry::Kind::copy ? actions.copy
                                                      : entry.kind == ShareMenuEntry::Kind::reveal ? actions.reveal
                                                                                                    : actions.mail;
        QObject::connect(action, &QAction::triggered, menu, [run, paths] {
            if (run)
                run(paths);
        });
    }
    // Below the anchor, as a menu opens from its button; the menu moves itself back onto the screen.
    menu->popup(window->mapToGlobal(QPointF(anchor.left(), anchor.bottom()).toPoint()));
    return menu;
}

} // namespace velumo::host
