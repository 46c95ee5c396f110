#pragma once
// A read-out of the running program for tests that drive it with real X input (tests/support/real_session.h):
// when VELUMO_TEST_REPORT names a socket path, the program listens there (owner only) and answers each
// request line with one compact JSON line. It reports; it never acts: the keys and clicks come through the X
// server as a user's do.
//   find KEY   {"found":true,"rect":[x,y,w,h]}: the shown control or row with the key, in screen
//              coordinates (as keyed_widgets.h finds it); {"found":false} when none is shown
//   status     {"window":…,"focus":[…],"focusClass":…,"caret":…,"caretShown":…,"popup":…,"busy":…,"library":…}:
//              the active window's key or title, the keys from the focus widget up to its window, the focus
//              widget's class, its caret ([x,y,w,h] in screen coordinates, or null) and whether the caret lies
//              inside the widget, the open popup's key or class, whether the controller or the library's write
//              queue is busy and whether a library is open
//   tree       {"tree":[…]}: the visible windows' keyed widgets, as `velumo-probe ui` prints them
// UI thread only: a program whose event loop hangs answers nothing.

#include <QObject>

class QLocalServer;
class QLocalSocket;

namespace velumo::host {

class Host;

class TestReport : public QObject {
public:
    TestReport(Host& host, const QString& socketPath, QObject* parent = nullptr);

private:
    void answer(QLocalSocket* client);
    QByteArray reply(const QString& request) const;

    Host& m_host;
    QLocalServer* m_server;
};

} // namespace velumo::host
