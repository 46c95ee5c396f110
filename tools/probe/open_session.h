#pragma once
// A LibrarySession opened for a probe command, with the in-process host behind its system trash.

#include "probe.h"

#include "host/native_channel.h"
#include "library/session/library_session.h"
#include "platform/system_trash.h"

namespace velumo::probe {

class OpenSession {
public:
    // Opens the library at `root` (making a plain folder a library first, named after the folder) with its
    // index below `appData`, and waits for the first event on `changes`. Throws ProbeError when the first
    // index synchronisation fails. `onChange`, when given, receives every event on `changes`, the first one
    // included.
    OpenSession(const QString& root, const QString& appData, Clock clock = {},
                std::function<void(const LibraryEvent&)> onChange = {});
    ~OpenSession();
    OpenSession(const OpenSession&) = delete;
    OpenSession& operator=(const OpenSession&) = delete;

    LibrarySession& operator*() { return *m_session; }
    LibrarySession* operator->() { return m_session.get(); }

    // Closes the session (the destructor does it too).
    void close();

private:
    kit::BinaryMessenger m_appEnd;
    kit::BinaryMessenger m_hostEnd;
    std::unique_ptr<host::NativeChannel> m_host;
    std::unique_ptr<SystemTrash> m_systemTrash;
    std::unique_ptr<LibrarySession> m_session;
};

// The value of the required option --appdata.
QString takeAppData(QStringList& args);

// Runs the event loop for `seconds`.
void runFor(double seconds);

} // namespace velumo::probe
