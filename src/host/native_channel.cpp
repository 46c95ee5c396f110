#include "host/native_channel.h"

#include "host/share_menu.h"
#include "host/status_menu.h"
#include "kit/async/completer.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace velumo::host {

namespace {

kit::PlatformException badArgs(const char* message)
{
    return kit::PlatformException(QStringLiteral("bad_args"), QString::fromLatin1(message));
}

bool isText(const QVariant& value)
{
    return value.userType() == QMetaType::QString;
}

bool isMap(const QVariant& value)
{
    return value.userType() == QMetaType::QVariantMap;
}

// Paths from the application are absolute; a relative one would name a file relative to wherever the host
// happened to start.
bool isAbsolutePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

// A number of any kind as a double; anything else, and a value that is not finite, reads as 0.
double numberAt(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        return std::isfinite(number) ? number : 0;
    }
    default:
        return 0;
    }
}

std::optional<QString> textAt(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return isText(value) ? std::optional<QString>(value.toString()) : std::nullopt;
}

kit::PlatformException trashFailed(const QString& message)
{
    return kit::PlatformException(QStringLiteral("trash_failed"), message);
}

// The home trash of the freedesktop trash rules, "$XDG_DATA_HOME/Trash" with its "files" and "info"
// folders: each one missing is made with mode 0700, the data folder and its missing parents too, as the
// base-directory rules ask. QFile::moveToTrash makes none of them when the data folder is missing, and then
// moves the item into "files" and "info" of the working folder.
void makeHomeTrash()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!isAbsolutePath(data))
        throw trashFailed(QStringLiteral("The data folder “%1” is not an absolute path.").arg(data));
    const QString trash = data + QStringLiteral("/Trash");
    QStringList folders;
    QString path;
    for (const QString& segment : trash.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + segment;
        folders.append(path);
    }
    folders << trash + QStringLiteral("/files") << trash + QStringLiteral("/info");
    for (const QString& folder : folders) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            throw trashFailed(QStringLiteral("Cannot create the trash folder “%1”: %2").arg(folder, qt_error_string(errno)));
    }
}

void copyRich(const QVariant& arguments)
{
    const QVariantMap map = arguments.toMap();
    const auto html = textAt(map, QStringLiteral("html"));
    const auto text = textAt(map, QStringLiteral("text"));
    if (!isMap(arguments) || !html || !text)
        throw badArgs("html, text required");
    auto* data = new QMimeData;
    data->setHtml(*html);
    data->setText(*text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void startWindowDrag(QWidget* window)
{
    // The drag follows the button that is held down; without one there is nothing to drag with.
    if (!window || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    if (QWindow* handle = window->window()->windowHandle())
        handle->startSystemMove();
}

void zoomWindow(QWidget* window)
{
    if (!window)
        return;
    QWidget* top = window->window();
    if (!top->isFullScreen())
        top->setWindowState(top->windowState() ^ Qt::WindowMaximized);
}

} // namespace

NativeChannel::NativeChannel(kit::BinaryMessenger* hostEnd, QWidget* mainWindow, HtmlPrintFunction printHtml)
    : m_channel(QStringLiteral("velumo/platform"), hostEnd), m_window(mainWindow), m_printHtml(std::move(printHtml)),
      m_share([](QWidget* window, const QRectF& anchor, const QStringList& paths) { showShareMenu(window, anchor, paths); })
{
    m_channel.setMethodCallHandler([this](kit::MethodCall call) { return handle(std::move(call)); });
}

NativeChannel::~NativeChannel()
{
    m_channel.setMethodCallHandler({});
}

QCoro::Task<QVariant> NativeChannel::handle(kit::MethodCall call)
{
    const QString& method = call.method;
    if (method == QLatin1String("trash"))
        co_return moveItemToTrash(call.arguments);
    if (method == QLatin1String("startWindowDrag")) {
        startWindowDrag(m_window);
        co_return QVariant();
    }
    if (method == QLatin1String("zoomWindow")) {
        zoomWindow(m_window);
        co_return QVariant();
    }
    if (method == QLatin1String("setStatusMenu")) {
        StatusMenu::shared().update(statusMenuLabels(call.arguments));
        co_return QVariant();
    }
    if (method == QLatin1String("exportPdf") || method == QLatin1String("printHtml"))
        co_return co_await print(std::move(call.arguments));
    if (method == QLatin1String("shareFiles"))
        co_return shareFiles(call.arguments);
    if (method == QLatin1String("copyRich")) {
        copyRich(call.arguments);
        co_return QVariant();
    }
    if (method == QLatin1String("activate")) {
        bringToFront(m_window);
        co_return QVariant();
    }
    throw kit::MissingPluginException(method);
}

QCoro::Task<QVariant> NativeChannel::print(QVariant arguments)
{
    const QVariantMap map = arguments.toMap();
    const auto html = textAt(map, QStringLiteral("html"));
    if (!m_window || !isMap(arguments) || !html)
        throw badArgs("html required");
    HtmlPrintJob job{*html, textAt(map, QStringLiteral("path")), textAt(map, QStringLiteral("title")), m_window};
    if (job.saveTo && !isAbsolutePath(*job.saveTo))
        throw kit::PlatformException(QStringLiteral("print_failed"), QStringLiteral("PDF not written"));
    if (!m_printHtml)
        throw kit::PlatformException(QStringLiteral("print_failed"), QStringLiteral("printing unavailable"));

    kit::Completer<std::optional<QString>> outcome;
    m_printHtml(std::move(job), [outcome](std::optional<QString> error) mutable { outcome.complete(std::move(error)); });
    const std::optional<QString> error = co_await outcome;
    if (error)
        throw kit::PlatformException(QStringLiteral("print_failed"), *error);
    co_return QVariant();
}

QVariant NativeChannel::shareFiles(const QVariant& arguments)
{
    const QVariant paths = arguments.toMap().value(QStringLiteral("paths"));
    if (!m_window || !isMap(arguments) || paths.userType() != QMetaType::QVariantList)
        throw badArgs("paths required");
    QStringList files;
    for (const QVariant& path : paths.toList()) {
        if (!isText(path) || !isAbsolutePath(path.toString()))
            throw badArgs("paths required");
        files.append(path.toString());
    }
    m_share(m_window, shareAnchor(arguments.toMap()), files);
    return {};
}

QVariant moveItemToTrash(const QVariant& arguments)
{
    if (!isText(arguments) || !isAbsolutePath(arguments.toString()))
        throw badArgs("path required");
    // Without the trailing "/" of "folder/" the trash names the entry after the folder itself.
    QFile item(QDir::cleanPath(arguments.toString()));
    if (!item.exists())
        throw trashFailed(QStringLiteral("The file “%1” doesn’t exist.").arg(item.fileName()));
    makeHomeTrash();
    if (!item.moveToTrash())
        throw trashFailed(item.errorString());
    // After the move QFile names the item's place in the trash.
    return item.fileName();
}

QMap<QString, QString> statusMenuLabels(const QVariant& arguments)
{
    QMap<QString, QString> labels;
    if (!isMap(arguments))
        return labels;
    const QVariantMap map = arguments.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!isText(it.value()))
            return {};
        labels.insert(it.key(), it.value().toString());
    }
    return labels;
}

QRectF shareAnchor(const QVariantMap& arguments)
{
    // The content's coordinates run from its top-left corner, as the caller measures them, so the top edge
    // is used as it comes.
    return QRectF(numberAt(arguments, QStringLiteral("x")), numberAt(arguments, QStringLiteral("y")),
                  std::max(1.0, numberAt(arguments, QStringLiteral("w"))),
                  std::max(1.0, numberAt(arguments, QStringLiteral("h"))));
}

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    QWidget* top = window->window();
    if (top->isMinimized())
        top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    top->show();
    top->raise();
    top->activateWindow();
}

} // namespace velumo::host
