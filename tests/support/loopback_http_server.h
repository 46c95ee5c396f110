#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests with the files of a folder (the
// request path below the folder), records every request with its headers, and misbehaves on demand for
// chosen paths. It runs on the test thread's event loop, so it answers while a test waits on a task.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace velumo::test {

class LoopbackHttpServer {
public:
    enum class Behaviour {
        serve,        // 200 with the file, or 404 when it does not exist
        notFound,     // 404
        wrongBytes,   // 200 with a body of the right length whose bytes are all changed
        delayHeaders, // reads the request and never answers
        stallBody,    // sends the headers and half of the body, then nothing more
    };

    struct Request {
        QString path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit LoopbackHttpServer(QString folder);
    ~LoopbackHttpServer();

    // "http://127.0.0.1:<port>"
    QString origin() const;
    void setBehaviour(const QString& path, Behaviour behaviour);
    // Answers requests for `path` with a 302 redirect to `location` (taken as it is: absolute or relative).
    void setRedirect(const QString& path, const QString& location);
    const QList<Request>& requests() const { return m_requests; }
    int requestCount(const QString& path) const;

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QString m_folder;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QHash<QString, Behaviour> m_behaviours;
    QHash<QString, QString> m_redirects;
    QList<Request> m_requests;
    // Last, so that it goes first: a socket still connected says "disconnected" as it goes with the server,
    // which reads m_pending.
    QTcpServer m_server;
};

} // namespace velumo::test
