#pragma once
// A real session of the program for tests with real input (CTest label x11, files named *_x11_test.cpp):
// the built `velumo` on an X server of its own (Xvfb, a free display it picks itself, so sessions run side
// by side) under the openbox window manager, with private XDG folders, driven by real X input (xdotool,
// which sends through XTest: the keys reach whatever has the X focus, the pointer really rests where it was
// moved). Where a control is and which widget has the focus are read through the program's test report
// (src/host/test_report.h), a socket the program opens when VELUMO_TEST_REPORT names one; it only reports.
//
// Every wait is on a condition (a control shown, the focus, a file's bytes, the process's end), bounded
// generously for a loaded machine; a wait that runs out, a control never shown or a program that stops
// answering throws SessionFailure, which fails the test with the reason, the program's log and its visible
// controls. Keys use xdotool's names ("ctrl+e", "Return", "shift+Tab"); `type` takes any Unicode text.
//
//   RealSession session;
//   const QString root = session.library({{"short.md", "# Short\n\nA short page.\n"}});
//   session.launch();                        // reopens the library; its window is active
//   session.click("page:short.md");
//   session.hover("wysiwyg:editor");         // the pointer parked over the editor
//   session.key("ctrl+e");
//   session.type("Hello 世界");
//   session.waitForFile(root + "/short.md", [](const QByteArray& bytes) { return bytes.contains("世界"); });
//   session.quit();                          // as Quit does; fails on a crash or hang

#include "kit/json/json.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace velumo::test {

struct SessionFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The parts appear in the bytes in this order (what was typed, as the page file holds it).
bool inOrder(const QByteArray& bytes, const QList<QByteArray>& parts);

class RealSession {
public:
    struct Options {
        QSize screen {1440, 900};
        QString language = QStringLiteral("en");
        // Variables set in the program's environment (name, value), over the test's own.
        QList<std::pair<QString, QString>> environment;
    };

    // Starts the X server and the window manager; the program starts with launch().
    RealSession() : RealSession(Options()) {}
    explicit RealSession(Options options);
    // Stops the program (killed if it still runs), the window manager and the X server; prints the
    // program's log when the test failed.
    ~RealSession();
    RealSession(const RealSession&) = delete;
    RealSession& operator=(const RealSession&) = delete;

    // The private folder holding the XDG folders, the program's log and its libraries.
    QString home() const { return m_home.path(); }
    // The program's application data folder (settings.json, recovery copies).
    QString appData() const;

    // Writes a library (relative path → bytes) in home()/library (or home()/`folder`) and makes it the one the
    // program reopens at launch; answers the library's root.
    QString library(const QList<std::pair<QString, QByteArray>>& files, const QString& folder = QStringLiteral("library"));

    // Starts the program and waits until its main window is active, the controller idle and the workspace
    // (after library()) or a home page shown.
    void launch();
    // launch(), then a click on the page's row of the library's top folder and one in its rich-text editor,
    // which then holds the keyboard.
    void launchOnPage(const QString& file);
    // Launches the program a second time while it runs: the new process hands over to the running one, which
    // shows its window again, and ends; waits for that end.
    void launchAgain();
    // Ends the program as Quit does (SIGTERM goes through QCoreApplication::quit) and waits for its end;
    // throws when it crashed, hung or exited with a failure.
    void quit();
    // Waits for the program to end (after Quit from its menu, say); throws when it crashed or hung.
    void waitForExit();
    bool running();

    // Real X input.
    void key(const QString& keys);
    void type(const QString& text);
    void click(const QString& key);
    void doubleClick(const QString& key);
    void rightClick(const QString& key);
    void hover(const QString& key);
    // A click at a point of the screen, with the keys `held` (xdotool's names: "ctrl") held down during it.
    void clickAt(QPoint screen, const QStringList& held = {});
    void moveTo(QPoint screen);
    // Clicks a toolbar control, through the toolbar's "more" menu when the row left it out.
    void clickToolbarItem(const QString& key);
    // Minimises the active window through the window manager.
    void minimize();

    // Read-outs of the program.
    std::optional<QRect> find(const QString& key);   // in screen coordinates, when shown
    QRect waitForShown(const QString& key);           // waits until shown
    void waitForGone(const QString& key);
    kit::Json status();                               // the report's "status" answer
    QStringList focus();                              // the keys from the focus widget up to its window
    void waitForFocus(const QString& key);            // until `key` is the focus widget or holds it
    void waitForIdle();                               // controller idle, write queue empty
    kit::Json tree();
    // The text of the shown control or row with the key, as the tree gives it ("" when none is shown).
    QString text(const QString& key);
    // Waits until the file's bytes satisfy `wanted` (a missing file reads as "(missing)"); answers them.
    QByteArray waitForFile(const QString& path, const std::function<bool(const QByteArray&)>& wanted);
    QByteArray waitForFile(const QString& path, const QByteArray& bytes);

    // Waits until `condition` holds; throws SessionFailure naming `what` when it does not in time.
    void waitUntil(const QString& what, const std::function<bool()>& condition, int timeoutMs = kTimeoutMs);
    // A PNG of the whole screen (ImageMagick's import), for looking at the session by hand.
    void screenshot(const QString& path);

#ifdef __SANITIZE_ADDRESS__
    static constexpr int kTimeoutMs = 180000;   // the sanitizer build runs several times slower
#else
    static constexpr int kTimeoutMs = 60000;
#endif

private:
    std::optional<kit::Json> request(const QString& line);
    kit::Json ask(const QString& line);
    void xdotool(const QStringList& args);
    // Runs an X client (xdotool, xmodmap) on the session's display.
    void runX(const QString& program, const QStringList& args);
    [[noreturn]] void fail(const QString& reason);
    // Writes the program's settings file: `settings` with the session's language.
    void writeSettings(kit::Json settings);
    void ensureRunning();

    Options m_options;
    QTemporaryDir m_home;
    QString m_display;
    QProcess m_xserver;
    QProcess m_windowManager;
    QProcess m_app;
    bool m_libraryReopens = false;
    // Characters given keys of their own on the keyboard map (type), and the next key to give.
    QSet<uint> m_mappedCharacters;
    int m_nextSpareKeycode = 255;
};

} // namespace velumo::test
