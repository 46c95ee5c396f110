/*
 * Passes page operations to the host and prepares a private folder for files to be shared. The
 * constructor fills the replaceable functions: all but the plain-text copy go through call to
 * ShareExport::invoke, which turns a host's error into ShareExportException. The folder code is
 * independent of the channel: it creates or checks the folder, narrows its mode and only then
 * empties it.
 */
#include "platform/share_export.h"

#include "kit/fs/file_ops.h"
#include "kit/fs/fs_error.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velumo {

namespace {

// Invokes a host method whose answer is not needed. (The argument maps are built by the callers, outside
// any coroutine: GCC 12 mistranslates braced lists inside coroutine bodies.)
QCoro::Task<> call(kit::MethodChannel channel, QString method, QVariantMap arguments)
{
    // The parameters are by value because the coroutine can still be suspended when the caller's
    // temporaries are gone.
    const QVariant argument = arguments;
    co_await ShareExport::invoke(std::move(channel), std::move(method), argument);
}

// Never suspends; it is a coroutine only to fit the signature of copyPlain.
QCoro::Task<> copyToClipboard(QString text)
{
    QGuiApplication::clipboard()->setText(text);
    co_return;
}

} // namespace

// Each lambda holds its own copy of the channel and none captures this, so the functions do not
// depend on the object's address.
ShareExport::ShareExport(kit::MethodChannel channel)
{
    exportPdf = [channel](QString html, QString path) {
        return call(channel, QStringLiteral("exportPdf"), {{QStringLiteral("html"), html}, {QStringLiteral("path"), path}});
    };
    printHtml = [channel](QString html, QString title) {
        return call(channel, QStringLiteral("printHtml"), {{QStringLiteral("html"), html}, {QStringLiteral("title"), title}});
    };
    copyRich = [channel](QString html, QString text) {
        return call(channel, QStringLiteral("copyRich"), {{QStringLiteral("html"), html}, {QStringLiteral("text"), text}});
    };
    copyPlain = copyToClipboard;
    shareFiles = [channel](QStringList paths, QRectF anchor) {
        return call(channel, QStringLiteral("shareFiles"),
                    {{QStringLiteral("paths"), paths},
                     {QStringLiteral("x"), anchor.left()},
                     {QStringLiteral("y"), anchor.top()},
                     {QStringLiteral("w"), anchor.width()},
                     {QStringLiteral("h"), anchor.height()}});
    };
}

QCoro::Task<QVariant> ShareExport::invoke(kit::MethodChannel channel, QString method, QVariant arguments)
{
    try {
        co_return co_await channel.invokeMethod(method, arguments);
    } catch (const kit::PlatformException& error) {
        throw ShareExportException(error.errorMessage().value_or(error.code()));
    }
}

QString prepareShareFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return prepareShareFolder(base);
}

QString prepareShareFolder(const QString& base)
{
    // Only the parents are made here; the folder itself needs mkdir, which sets its mode as it is
    // created.
    if (!QDir().mkpath(base))
        throw kit::FileSystemException(QStringLiteral("Cannot create folder"), base);
    const QString folder = QDir(base).filePath(QStringLiteral("velumo-share"));
    const QByteArray name = QFile::encodeName(folder);
    // An existing entry is accepted for now, whatever it is; the checks below judge it.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot create folder"), folder);
    struct stat info;
    // lstat describes a link itself, not its target, so a link to a folder fails the S_ISDIR test.
    if (::lstat(name.constData(), &info) != 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot read folder"), folder);
    if (!S_ISDIR(info.st_mode))
        throw kit::FileSystemException(QStringLiteral("Share folder is not a folder"), folder, ENOTDIR);
    // Must come before the chmod and the removal, so that nothing of another user's is changed.
    if (info.st_uid != ::getuid())
        throw kit::FileSystemException(QStringLiteral("Share folder belongs to another user"), folder, EPERM);
    // The mask 077 picks the group and other bits: 0755 leaves 055 and is narrowed, 0700 leaves 0
    // and skips the chmod.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        kit::FileSystemException::throwErrno(QStringLiteral("Cannot protect folder"), folder);
    // System lists broken links too; removeTree removes links themselves, never what they point at.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        kit::removeTree(QDir(folder).filePath(entry));
    return folder;
}

} // namespace velumo
