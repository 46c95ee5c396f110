#pragma once
// One running Velumo per user: the first instance listens on a local socket in the user's private runtime
// folder ($XDG_RUNTIME_DIR/velumo, else the cache folder; mode 0700, owned by the user, not a link); a
// second launch sends "activate" there and ends, and the running instance shows its window. The socket
// accepts that one message and nothing else: anything else is dropped. UI thread only.

#include <QObject>
#include <QString>

class QLocalServer;

namespace velumo::host {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path, or empty when no private folder can be had.
    static QString socketPath();
    // Asks the instance listening at `path` to show its window; true when one answered.
    static bool activateRunning(const QString& path);

    // Listens at `path`, replacing a socket that nobody listens on any more. False when it cannot.
    bool listen(const QString& path);

Q_SIGNALS:
    void activateRequested();

private:
    void accept();

    QLocalServer* m_server = nullptr;
};

} // namespace velumo::host
