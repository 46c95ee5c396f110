/*
 * Answers text requests on a local socket with JSON read from the live widgets and the main
 * engine's state. Each connection leads to answer, which takes whole lines from the socket and
 * hands them to reply; reply chooses by the first word and fills one object. No request leaves
 * state behind, so an answer describes the program at the moment it is asked.
 */
#include "host/test_report.h"

#include "host/host.h"
#include "host/main_window.h"
#include "kit/engines/engine.h"
#include "library/session/library_session.h"
#include "ui/app/app_main.h"
#include "ui/widgets/keyed_widgets.h"
#include "workspace/workspace_controller.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>

namespace velumo::host {

using kit::Json;

namespace {

kit::Json keyOrTitle(QWidget* window)
{
    // No window gives null, which a reader can tell from the empty string of a window with neither
    // name nor title.
    if (!window)
        return Json();
    return kit::toStd(window->objectName().isEmpty() ? window->windowTitle() : window->objectName());
}

} // namespace

TestReport::TestReport(Host& host, const QString& socketPath, QObject* parent)
    : QObject(parent), m_host(host), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an earlier run would make listen fail. If listening fails all the
    // same, the program only warns and runs on without the report.
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath))
        qWarning("test report: cannot listen on %s: %s", qPrintable(socketPath), qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::readyRead, this, [this, client] { answer(client); });
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            // A request may have arrived before readyRead was connected and would then raise no
            // signal; with nothing buffered this call does nothing.
            answer(client);
        }
    });
}

void TestReport::answer(QLocalSocket* client)
{
    // An unfinished line stays in the socket's buffer until more data arrives; several waiting
    // lines are answered in order.
    while (client->canReadLine())
        client->write(reply(QString::fromUtf8(client->readLine()).trimmed()) + '\n');
    client->flush();
}

QByteArray TestReport::reply(const QString& request) const
{
    QWidget* main = &m_host.window();
    Json out = Json::object();
    const QString command = request.section(QLatin1Char(' '), 0, 0);
    if (command == QLatin1String("find")) {
        // Everything after the first space is the key, so a key with blanks stays whole.
        const auto found = findKeyed(main, request.section(QLatin1Char(' '), 1));
        out["found"] = found.has_value();
        if (found) {
            const QPoint topLeft = found->widget->mapToGlobal(found->rect.topLeft());
            out["rect"] = Json::array({topLeft.x(), topLeft.y(), found->rect.width(), found->rect.height()});
        }
    } else if (command == QLatin1String("status")) {
        out["window"] = keyOrTitle(QApplication::activeWindow());
        Json focus = Json::array();
        QWidget* focused = QApplication::focusWidget();
        // The walk ends at the window itself, since a dialog can have a parent widget too. A field
        // "name" in a dialog "edit" gives ["name","edit"], without the dialog's owner.
        for (QWidget* widget = focused; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
            if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
                focus.push_back(kit::toStd(widget->objectName()));
        out["focus"] = std::move(focus);
        out["focusClass"] = focused ? Json(focused->metaObject()->className()) : Json();
        // The caret of the focus widget as its input method sees it, in screen coordinates, and whether the
        // widget shows it (it lies inside the widget).
        const bool typing = focused && focused->testAttribute(Qt::WA_InputMethodEnabled);
        const QRect caret = typing ? focused->inputMethodQuery(Qt::ImCursorRectangle).toRect() : QRect();
        // isValid() is false for a rectangle of no width, so a caret 0 wide and 18 high needs the
        // second test. The default QRect has no height either and fails both.
        if (caret.isValid() || (caret.width() == 0 && caret.height() > 0)) {
            const QPoint topLeft = focused->mapToGlobal(caret.topLeft());
            out["caret"] = Json::array({topLeft.x(), topLeft.y(), caret.width(), caret.height()});
            out["caretShown"] = focused->rect().contains(caret.center());
        } else {
            out["caret"] = Json();
            out["caretShown"] = false;
        }
        QWidget* popup = QApplication::activePopupWidget();
        out["popup"] = popup ? Json(kit::toStd(popup->objectName().isEmpty() ? QString::fromLatin1(popup->metaObject()->className())
                                                                               : popup->objectName()))
                             : Json();
        const WorkspaceController* controller = m_host.mainEngine().state<MainEngineState>().controller;
        const LibrarySession* session = controller ? controller->session() : nullptr;
        // A missing controller counts as busy, so a test that waits for idle also waits until
        // there is one.
        out["busy"] = !controller || controller->busy() || (session && !session->queue().isFinished());
        out["library"] = session != nullptr;
    } else if (command == QLatin1String("tree")) {
        Json nodes = Json::array();
        for (QWidget* window : visibleWindows(main))
            nodes.push_back(keyedTree(window, window));
        out["tree"] = std::move(nodes);
    } else {
        out["error"] = kit::toStd(QStringLiteral("unknown request: ") + request);
    }
    // The compact form holds no line breaks, which answer relies on when it ends each reply with a
    // newline.
    return kit::encodeJsonCompact(out);
}

} // namespace velumo::host
