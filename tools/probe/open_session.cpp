/*
 * Opens a library session and holds the caller until its first change event has been delivered, so
 * that a command starts from a synchronised index. The constructor links the messenger ends before
 * building the host and trash on them, and the session borrows that trash.
 */
#include "open_session.h"

#include "kit/async/wait_for.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace velumo::probe {

namespace {

QCoro::Task<void> awaitFuture(QFuture<void> future)
{
    // Wraps the future in a task, the form in which waitFor is given its work here.
    co_await future;
}

} // namespace

OpenSession::OpenSession(const QString& root, const QString& appData, Clock clock,
                         std::function<void(const LibraryEvent&)> onChange)
{
    kit::BinaryMessenger::link(m_appEnd, m_hostEnd);
    m_host = std::make_unique<host::NativeChannel>(&m_hostEnd, nullptr);
    m_systemTrash = std::make_unique<SystemTrash>(&m_appEnd);
    if (!LibraryStore::isLibrary(root) && QFileInfo(root).isDir())
        LibraryStore::create(root, QFileInfo(QDir::cleanPath(root)).fileName());

    LibrarySession::Options options;
    options.clock = std::move(clock);
    m_session = kit::waitFor(LibrarySession::open(root, appData, *m_systemTrash, std::move(options)));
    // Connected before the wait below, or the first event would pass onChange by.
    if (onChange)
        QObject::connect(m_session.get(), &LibrarySession::changes, std::move(onChange));
    bool first = false;
    const auto connection = QObject::connect(m_session.get(), &LibrarySession::changes, [&] { first = true; });
    while (!first) {
        kit::waitFor(awaitFuture(m_session->queue()));
        QCoreApplication::processEvents(); // the event is delivered from the event loop
        // The queue has run dry and pending events are delivered; still indexing without an event
        // means the synchronisation failed.
        if (!first && m_session->indexing()) {
            QObject::disconnect(connection);
            // A throwing constructor does not run the destructor, so the session is closed here.
            close();
            throw ProbeError(QStringLiteral("the first index synchronisation failed"));
        }
    }
    // The lambda refers to the local first, so it must not outlive this scope.
    QObject::disconnect(connection);
}

OpenSession::~OpenSession()
{
    close();
}

void OpenSession::close()
{
    // Moving the pointer out empties m_session, which makes a second call, such as the
    // destructor's, do nothing.
    if (const auto session = std::move(m_session))
        kit::waitFor(session->close());
}

QString takeAppData(QStringList& args)
{
    const auto appData = takeOption(args, QStringLiteral("--appdata"));
    if (!appData)
        throw ProbeError(QStringLiteral("--appdata DIR is required"));
    return *appData;
}

void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace velumo::probe
