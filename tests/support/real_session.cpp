/*
 * A session starts a virtual X server and a window manager in a temporary home, then runs the real
 * program there and drives it with xdotool. What the program shows is learned by sending one-line
 * requests to its test-report socket and reading JSON back; the waiting methods poll those
 * answers. Files and settings have to be written before launch, which reads their presence and
 * waits for the matching first page. Failures go through fail, which throws SessionFailure with
 * the program's state and log attached.
 */
#include "real_session.h"

#include "library/library_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace velumo::test {

using kit::Json;

namespace {

// How long one answer of the program's test report may take before the program counts as hung.
constexpr int kAnswerMs = 15000;

// An unreadable file gives a marker instead of empty bytes, so failure messages tell it from a
// file that is empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A final line break counts as one more, empty line: the last 2 lines of "a\nb\n" are "b\n".
QByteArray tail(const QByteArray& text, int lines)
{
    QList<QByteArray> all = text.split('\n');
    return all.mid(std::max(0, int(all.size()) - lines)).join('\n');
}

} // namespace

// Each part is searched for after the end of the one before, so parts may not overlap: "ab" then
// "ba" is not found in "aba", because the search for "ba" starts at index 2.
bool inOrder(const QByteArray& bytes, const QList<QByteArray>& parts)
{
    qsizetype at = 0;
    for (const QByteArray& part : parts) {
        at = bytes.indexOf(part, at);
        if (at < 0)
            return false;
        at += part.size();
    }
    return true;
}

RealSession::RealSession(Options options) : m_options(std::move(options))
{
    if (!m_home.isValid())
        fail(QStringLiteral("cannot make a temporary folder"));
    for (const char* folder : {"data", "config", "cache", "runtime"})
        QDir(home()).mkpath(QString::fromLatin1(folder));
    // The runtime folder is for its owner only, as the XDG rules for XDG_RUNTIME_DIR demand.
    QFile::setPermissions(home() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // -displayfd: the server takes the first free display itself and writes its number when it is ready.
    m_xserver.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"),
                                             QStringLiteral("%1x%2x24").arg(m_options.screen.width()).arg(m_options.screen.height()),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_xserver.waitForStarted())
        fail(QStringLiteral("cannot start Xvfb (scripts/setup installs it)"));
    QElapsedTimer started;
    started.start();
    // The wait ends with a line, at the deadline, or as soon as the server has exited, so a failed
    // start is reported without waiting out the time.
    while (!m_xserver.canReadLine() && started.elapsed() < kTimeoutMs && m_xserver.state() == QProcess::Running)
        m_xserver.waitForReadyRead(1000);
    const QByteArray number = m_xserver.readLine().trimmed();
    if (number.isEmpty())
        fail(QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_xserver.readAllStandardError()));
    // A number such as 99 becomes the display name ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(number);

    // Openbox runs the startup command once it is up, so the file's appearance tells that windows
    // will be managed; a started process alone would not.
    const QString ready = home() + QStringLiteral("/window-manager-ready");
    m_windowManager.setProcessEnvironment([this] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
        return env;
    }());
    m_windowManager.setStandardOutputFile(home() + QStringLiteral("/openbox.log"));
    m_windowManager.setStandardErrorFile(home() + QStringLiteral("/openbox.log"), QIODevice::Append);
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                      QStringLiteral("touch ") + ready});
    if (!m_windowManager.waitForStarted())
        fail(QStringLiteral("cannot start openbox (scripts/setup installs it)"));
    waitUntil(QStringLiteral("the window manager to start"), [&] { return QFile::exists(ready); });
}

// The X server goes last because the other two are its clients. The program is killed outright,
// while the window manager and the server are asked to end and killed only if that takes over ten
// seconds.
RealSession::~RealSession()
{
    for (QProcess* process : {&m_app, &m_windowManager, &m_xserver}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        if (process == &m_app)
            process->kill();
        else
            process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "-- the program's log:\n%s\n", tail(readBytes(home() + QStringLiteral("/velumo.log")), 60).constData());
}

QString RealSession::appData() const
{
    return home() + QStringLiteral("/data/velumo");
}

// Makes a library with the given files and writes settings that reopen it, so this has to come
// before launch. Missing parent folders of a file are made on the way. The returned root is where
// the test finds the files again.
QString RealSession::library(const QList<std::pair<QString, QByteArray>>& files, const QString& folder)
{
    QDir().mkpath(home() + QLatin1Char('/') + folder);
    const QString root = LibraryStore::create(home() + QLatin1Char('/') + folder, QStringLiteral("library")).root();
    for (const auto& [path, bytes] : files) {
        const QString target = root + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(target).path());
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write ") + target);
    }
    Json settings = Json::object();
    settings["recentLibraries"] = Json::array({kit::toStd(root)});
    settings["reopenLast"] = true;
    // Tells launch to wait for the workspace page, since the welcome page would not do here.
    m_libraryReopens = true;
    writeSettings(settings);
    return root;
}

// Replaces the whole settings file; the session's language overrides a language in the argument.
void RealSession::writeSettings(Json settings)
{
    settings["language"] = kit::toStd(m_options.language);
    QDir().mkpath(appData());
    QFile file(appData() + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(kit::encodeJson(settings, kit::FinalNewline::yes)) < 0)
        fail(QStringLiteral("cannot write the settings"));
}

void RealSession::launch()
{
    // A first start (no library written) in the session's language too.
    if (!QFile::exists(appData() + QStringLiteral("/settings.json")))
        writeSettings(Json::object());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Values inherited from the caller's shell could open another library, move the data folder or
    // reach the caller's session bus.
    for (const char* name : {"VELUMO_OPEN", "VELUMO_APPDATA", "VELUMO_STARTUP_TRACE", "VELUMO_STARTUP_LOG", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("VELUMO_TEST_REPORT"), home() + QStringLiteral("/runtime/test-report"));
    // The test's own variables come last, so they win over the ones set above.
    for (const auto& [name, value] : m_options.environment)
        env.insert(name, value);
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier launches in the same session, and of a second
    // instance.
    m_app.setStandardOutputFile(home() + QStringLiteral("/velumo.log"), QIODevice::Append);
    m_app.start(QStringLiteral(VELUMO_APP), {});
    if (!m_app.waitForStarted())
        fail(QStringLiteral("cannot start ") + QStringLiteral(VELUMO_APP));
    // This polls with request instead of ask: a socket that is not there yet is normal during the
    // start, while ask would treat it as a failure.
    waitUntil(QStringLiteral("the main window to be active"), [&] {
        ensureRunning();
        // The report's socket is there a moment after the program started.
        const auto answer = request(QStringLiteral("status"));
        return answer && (*answer)["window"] == "mainWindow" && !(*answer)["busy"].get<bool>();
    });
    // The library reopened, or a home page: keys sent before would go to the page being replaced.
    if (m_libraryReopens)
        waitForShown(QStringLiteral("workspacePage"));
    else
        waitUntil(QStringLiteral("a home page"), [&] { return find(QStringLiteral("workspacePage")) || find(QStringLiteral("welcomePage")); });
}

// Clicking the editor after the page puts the focus in the text, so that typing can follow
// directly.
void RealSession::launchOnPage(const QString& file)
{
    launch();
    click(QStringLiteral("page:") + file);
    click(QStringLiteral("wysiwyg:editor"));
}

// Starts a second instance in the same environment while the first runs. It has to end by itself
// with status 0 within the time limit.
void RealSession::launchAgain()
{
    ensureRunning();
    QProcess second;
    second.setProcessEnvironment(m_app.processEnvironment());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.setStandardOutputFile(home() + QStringLiteral("/velumo.log"), QIODevice::Append);
    second.start(QStringLiteral(VELUMO_APP), {});
    if (!second.waitForStarted() || !second.waitForFinished(kTimeoutMs))
        fail(QStringLiteral("the second launch did not end"));
    if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
        fail(QStringLiteral("the second launch ended with status %1").arg(second.exitCode()));
}

// SIGTERM asks the program to end, so its own shutdown runs, and waitForExit then checks that it
// ended normally.
void RealSession::quit()
{
    ensureRunning();
    ::kill(pid_t(m_app.processId()), SIGTERM);
    waitForExit();
}

void RealSession::waitForExit()
{
    waitUntil(QStringLiteral("the program to end"), [&] { return !running(); });
    // A crash also satisfies the wait above, so the way the program ended is checked afterwards.
    if (m_app.exitStatus() == QProcess::CrashExit)
        fail(QStringLiteral("the program crashed while ending"));
    if (m_app.exitCode() != 0)
        fail(QStringLiteral("the program ended with status %1").arg(m_app.exitCode()));
}

bool RealSession::running()
{
    if (m_app.state() == QProcess::NotRunning)
        return false;
    // QProcess notices an exit only while it handles events; a wait of zero lets it do so without
    // blocking, otherwise the state could still say running.
    m_app.waitForFinished(0);
    return m_app.state() != QProcess::NotRunning;
}

void RealSession::ensureRunning()
{
    if (running())
        return;
    if (m_app.exitStatus() == QProcess::CrashExit)
        fail(QStringLiteral("the program crashed"));
    fail(QStringLiteral("the program is not running (exit status %1)").arg(m_app.exitCode()));
}

// Each request uses a connection of its own and ends with a line feed. No connection, or no full
// line in time, gives nullopt and not a failure, so the caller decides what silence means.
std::optional<Json> RealSession::request(const QString& line)
{
    QLocalSocket socket;
    socket.connectToServer(home() + QStringLiteral("/runtime/test-report"));
    if (!socket.waitForConnected(kAnswerMs))
        return std::nullopt;
    socket.write(line.toUtf8() + '\n');
    socket.waitForBytesWritten(kAnswerMs);
    QElapsedTimer timer;
    timer.start();
    // The answer may come in pieces, and each wait gets only the time left: after 4000 ms the next
    // one may take 11000.
    while (!socket.canReadLine() && timer.elapsed() < kAnswerMs)
        if (!socket.waitForReadyRead(kAnswerMs - int(timer.elapsed())))
            break;
    if (!socket.canReadLine())
        return std::nullopt;
    return kit::parseJson(socket.readLine());
}

void RealSession::xdotool(const QStringList& args)
{
    runX(QStringLiteral("xdotool"), args);
}

// Runs a tool against the session's display, not the caller's, and waits for it. A nonzero exit
// code fails the session, with the tool's standard error in the message.
void RealSession::runX(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // xdotool reads the text to type in the locale's encoding.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted())
        fail(QStringLiteral("cannot start %1 (scripts/setup installs it)").arg(program));
    if (!process.waitForFinished(kTimeoutMs) || process.exitCode() != 0)
        fail(QStringLiteral("%1 %2 failed: %3").arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAllStandardError())));
}

// Spaces separate key presses: "ctrl+a Delete" becomes two arguments, sent one after the other
// with 40 ms between them.
void RealSession::key(const QString& keys)
{
    ensureRunning();
    xdotool(QStringList {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys.split(QLatin1Char(' ')));
}

void RealSession::type(const QString& text)
{
    ensureRunning();
    // xdotool types a character missing from the keyboard map by mapping it onto a spare key for that one
    // press and restoring the map at once; the program may read the map after the restore and lose the
    // character. So each such character gets a key of its own first, kept for the whole session.
    for (const uint character : text.toUcs4()) {
        if (character < 0x80 || m_mappedCharacters.contains(character))
            continue;
        // Spare key codes are handed out downwards and 200 is the last one used, which keeps the
        // codes below it as they are.
        if (m_nextSpareKeycode < 200)
            fail(QStringLiteral("too many different characters typed for the spare keys"));
        // X names a Unicode keysym by its hexadecimal code: é, 0xE9, becomes "UE9".
        const QString keysym = QStringLiteral("U") + QString::number(character, 16).toUpper();
        runX(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode %1 = %2").arg(m_nextSpareKeycode--).arg(keysym)});
        m_mappedCharacters.insert(character);
    }
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), text});
}

void RealSession::moveTo(QPoint screen)
{
    xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())});
}

// Holding, clicking and releasing go into one xdotool call: with ctrl held it is "keydown ctrl
// click 1 keyup ctrl". The pointer has to be moved first, since the click lands wherever it is.
void RealSession::clickAt(QPoint screen, const QStringList& held)
{
    ensureRunning();
    moveTo(screen);
    QStringList args;
    for (const QString& key : held)
        args << QStringLiteral("keydown") << key;
    args << QStringLiteral("click") << QStringLiteral("1");
    for (const QString& key : held)
        args << QStringLiteral("keyup") << key;
    xdotool(args);
}

void RealSession::click(const QString& key)
{
    clickAt(waitForShown(key).center());
}

// An item that is not on show is taken to be behind the "more" button, which is opened first; the
// click then waits for the item to appear.
void RealSession::clickToolbarItem(const QString& key)
{
    if (!find(key))
        click(QStringLiteral("fmt:more"));
    click(key);
}

void RealSession::minimize()
{
    xdotool({QStringLiteral("getactivewindow"), QStringLiteral("windowminimize")});
}

void RealSession::doubleClick(const QString& key)
{
    moveTo(waitForShown(key).center());
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
             QStringLiteral("1")});
}

void RealSession::rightClick(const QString& key)
{
    moveTo(waitForShown(key).center());
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
}

void RealSession::hover(const QString& key)
{
    moveTo(waitForShown(key).center());
}

// The answer holds x, y, width and height in screen coordinates, which the mouse methods use
// unchanged. A control that is not found gives nullopt, but a program that has ended or hangs
// makes ask throw.
std::optional<QRect> RealSession::find(const QString& key)
{
    const Json answer = ask(QStringLiteral("find ") + key);
    if (!answer["found"].get<bool>())
        return std::nullopt;
    const Json& rect = answer["rect"];
    return QRect(rect[0].get<int>(), rect[1].get<int>(), rect[2].get<int>(), rect[3].get<int>());
}

// The rectangle is the one from the poll that succeeded; a control that moves afterwards has to be
// looked up again.
QRect RealSession::waitForShown(const QString& key)
{
    std::optional<QRect> rect;
    waitUntil(key + QStringLiteral(" to be shown"), [&] { return (rect = find(key)).has_value(); });
    return *rect;
}

void RealSession::waitForGone(const QString& key)
{
    waitUntil(key + QStringLiteral(" to be gone"), [&] { return !find(key); });
}

Json RealSession::status()
{
    return ask(QStringLiteral("status"));
}

// The strict form of request: it returns an answer or throws.
Json RealSession::ask(const QString& line)
{
    ensureRunning();
    if (const auto answer = request(line))
        return *answer;
    // No answer: the program ended meanwhile, or its event loop hangs.
    m_app.waitForFinished(2000);
    ensureRunning();
    fail(QStringLiteral("the program does not answer (its event loop hangs)"));
}

QStringList RealSession::focus()
{
    QStringList keys;
    const Json answer = status();
    for (const Json& key : answer["focus"])
        keys << kit::fromStd(key.get<std::string>());
    return keys;
}

// The report lists several keys for the focus, and it is enough that the wanted one is among them.
void RealSession::waitForFocus(const QString& key)
{
    waitUntil(QStringLiteral("the focus in ") + key, [&] { return focus().contains(key); });
}

void RealSession::waitForIdle()
{
    waitUntil(QStringLiteral("the program to be idle"), [&] { return !status()["busy"].get<bool>(); });
}

// Uses request directly, so a missing answer gives a null value instead of a failure.
Json RealSession::tree()
{
    const auto answer = request(QStringLiteral("tree"));
    return answer ? (*answer)["tree"] : Json();
}

namespace {

// Searches depth first and stops at the first node with the key. A node without text gives an
// empty string, which still counts as found; nullopt means that no node has the key.
std::optional<QString> textIn(const Json& nodes, const std::string& key)
{
    for (const Json& node : nodes) {
        if (node["key"] == key)
            return node["text"].is_string() ? kit::fromStd(node["text"].get<std::string>()) : QString();
        if (node.contains("children"))
            if (std::optional<QString> text = textIn(node["children"], key))
                return text;
    }
    return std::nullopt;
}

} // namespace

// A missing control and one without text both read as empty here; find tells them apart.
QString RealSession::text(const QString& key)
{
    return textIn(tree(), kit::toStd(key)).value_or(QString());
}

QByteArray RealSession::waitForFile(const QString& path, const std::function<bool(const QByteArray&)>& wanted)
{
    // Declared outside the condition so that the last content read is still there for the failure
    // message below.
    QByteArray bytes;
    try {
        waitUntil(path, [&] { return wanted(bytes = readBytes(path)); });
    } catch (const SessionFailure& failure) {
        throw SessionFailure(std::string(failure.what()) + "\n-- the file reads:\n" + bytes.toStdString());
    }
    return bytes;
}

QByteArray RealSession::waitForFile(const QString& path, const QByteArray& expected)
{
    return waitForFile(path, [&](const QByteArray& bytes) { return bytes == expected; });
}

// The condition is tested before the clock, so one that already holds returns at once. A crash of
// the program ends the wait early, but a normal exit does not, because some conditions wait for
// just that. Before the program is first started its exit status is not a crash, so the
// constructor can wait here too.
void RealSession::waitUntil(const QString& what, const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (!running() && m_app.exitStatus() == QProcess::CrashExit)
            fail(QStringLiteral("the program crashed while waiting for ") + what);
        if (timer.elapsed() > timeoutMs)
            fail(QStringLiteral("timed out waiting for ") + what);
        // Events of the test process are handled between polls, so its own Qt objects keep working
        // during the wait.
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
}

void RealSession::screenshot(const QString& path)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    process.waitForFinished(kTimeoutMs);
}

// Asks with request and not with ask, because ask itself calls fail and a silent program would
// send the two round in circles. The state is left out when the program is not running, as during
// the constructor; the end of the log is attached in both cases. It leaves only by throwing, so
// callers need no return after it.
void RealSession::fail(const QString& reason)
{
    QByteArray message = reason.toUtf8();
    if (running()) {
        if (const auto answer = request(QStringLiteral("status")))
            message += "\n-- status: " + kit::encodeJsonCompact(*answer);
        if (const auto answer = request(QStringLiteral("tree")))
            message += "\n-- visible controls:\n" + kit::encodeJsonCompact((*answer)["tree"]);
    }
    message += "\n-- the program's log:\n" + tail(readBytes(home() + QStringLiteral("/velumo.log")), 60);
    throw SessionFailure(message.toStdString());
}

} // namespace velumo::test
