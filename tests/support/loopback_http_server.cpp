/*
 * Each connection collects bytes in m_pending until a whole header block is there; then the
 * request is parsed, recorded and answered from the redirects, the chosen behaviours or the
 * folder, in that order. A socket's entry in m_pending means that its request is still incomplete.
 * Everything runs in socket signals, so nothing is answered unless the event loop turns.
 */
#include "support/loopback_http_server.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <stdexcept>

namespace velumo::test {

// No port is given, so the system picks a free one and origin() has to be asked for it.
LoopbackHttpServer::LoopbackHttpServer(QString folder) : m_folder(std::move(folder))
{
    if (!m_server.listen(QHostAddress::LocalHost))
        throw std::runtime_error("loopback server cannot listen");
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.close();
    // The sockets are the server's children and go with it.
}

QString LoopbackHttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void LoopbackHttpServer::setBehaviour(const QString& path, Behaviour behaviour)
{
    m_behaviours.insert(path, behaviour);
}

void LoopbackHttpServer::setRedirect(const QString& path, const QString& location)
{
    m_redirects.insert(path, location);
}

int LoopbackHttpServer::requestCount(const QString& path) const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
                             [&](const Request& request) { return request.path == path; }));
}

void LoopbackHttpServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_pending.insert(socket, {});
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::read(QTcpSocket* socket)
{
    if (!m_pending.contains(socket))
        return; // answered already
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    // A request can arrive in pieces; the blank line marks the end of the headers, and until then
    // the buffer just grows.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // The lines are copies, so they outlive the buffer, whose reference ends here.
    m_pending.remove(socket);

    Request request;
    // "GET /a.bin HTTP/1.1" gives "/a.bin"; a line without a second word gives an empty path.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.path = QString::fromUtf8(requestLine.value(1));
    for (int i = 1; i < lines.size(); ++i) {
        // Splitting at the line feed leaves a carriage return on each line, which trimming
        // removes.
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Recorded before answering, so requests that get no answer count as well.
    m_requests << request;
    answer(socket, request);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    if (const auto redirect = m_redirects.constFind(request.path); redirect != m_redirects.constEnd()) {
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirect->toUtf8()
                      + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const Behaviour behaviour = m_behaviours.value(request.path, Behaviour::serve);
    // The socket stays open, so the client has to give up by itself.
    if (behaviour == Behaviour::delayHeaders)
        return;

    QByteArray body;
    QFile file(m_folder + request.path);
    const bool found = !request.path.contains(QLatin1String("..")) && file.open(QIODevice::ReadOnly);
    if (found)
        body = file.readAll();
    if (!found || behaviour == Behaviour::notFound) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        socket->disconnectFromHost();
        return;
    }
    if (behaviour == Behaviour::wrongBytes) {
        // Inverting the bits changes each byte, for example 0x00 to 0xFF, and keeps the length.
        for (char& byte : body)
            byte = char(~byte);
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
    if (behaviour == Behaviour::stallBody) {
        // A body of 5 bytes sends 2 while the header has announced 5, so the client keeps waiting.
        socket->write(body.left(body.size() / 2));
        return;
    }
    socket->write(body);
    socket->disconnectFromHost();
}

} // namespace velumo::test
