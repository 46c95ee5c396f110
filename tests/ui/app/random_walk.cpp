/*
 * Runs the probe program through a seeded sequence of commands and reports what went wrong. run()
 * writes a small library, remembers its bytes, starts the process and calls step() until the count
 * is reached or a finding appears; finish() then ends the process, and the bytes are compared.
 * Commands pass through send(), which writes one line, waits for one JSON line back and turns a
 * crash, a hang or unreadable output into a finding. The list of findings doubles as the stop
 * signal, and the recorded commands become the replay script.
 */
#include "random_walk.h"

#include "kit/error.h"
#include "kit/json/json.h"
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <optional>

namespace velumo::test {
namespace {

using kit::Json;

// How long one action may take before it counts as a hang: generous, for a loaded machine running a
// sanitizer build, and still far below the test's own time limit.
constexpr int kActionBoundMs = 90'000;

// The small library every walk starts from: headings, lists, a table, tags, code, Chinese text, a plain
// text page and an empty one, in nested folders; no links, so that no rename rewrites another page.
const QList<std::pair<QString, QByteArray>> kPages = {
    {QStringLiteral("Welcome.md"), "# Welcome\n\nA first page with **bold**, *italic* and `code`.\n\n- one\n- two\n"},
    {QStringLiteral("Plans.md"),
     "---\ntags: [work, plans]\n---\n# Plans\n\n- [ ] write\n- [x] read\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"},
    {QStringLiteral("notes/日记.md"), "# 日记\n\n今天写了一点东西。 #生活\n\n```cpp\nint main() { return 0; }\n```\n"},
    {QStringLiteral("notes/Plain.txt"), "Plain text page.\nSecond line.\n"},
    {QStringLiteral("notes/deep/Quote.md"), "> A quote\n\n---\n\n1. first\n2. second\n"},
    {QStringLiteral("Empty.md"), ""},
};

// Controls and menu items whose effect leaves the program (browser, file manager, printer, the web
// engine's PDF export) or takes its window away.
const QSet<QString> kLeftAlone = {
    QStringLiteral("shareButton"), QStringLiteral("share"), QStringLiteral("reveal"), QStringLiteral("feedback"),
    QStringLiteral("checkForUpdates"), QStringLiteral("exportPdf"), QStringLiteral("print"), QStringLiteral("pdf"),
    QStringLiteral("sharePdf"), QStringLiteral("shareFile"), QStringLiteral("quit"), QStringLiteral("statusQuit"),
};

// Entries are drawn by index, so adding, removing or reordering them here, in kMenus or in the
// alphabets changes the walk that a seed stands for.
const QStringList kKeys = {
    QStringLiteral("Ctrl+E"), QStringLiteral("Esc"), QStringLiteral("Return"), QStringLiteral("Enter"),
    QStringLiteral("Tab"), QStringLiteral("Shift+Tab"), QStringLiteral("Backspace"), QStringLiteral("Del"),
    QStringLiteral("Up"), QStringLiteral("Down"), QStringLiteral("Left"), QStringLiteral("Right"),
    QStringLiteral("Home"), QStringLiteral("End"), QStringLiteral("PgUp"), QStringLiteral("PgDown"),
    QStringLiteral("Ctrl+Home"), QStringLiteral("Ctrl+End"), QStringLiteral("Shift+Down"),
    QStringLiteral("Ctrl+Shift+Right"), QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+C"),
    QStringLiteral("Ctrl+X"), QStringLiteral("Ctrl+V"), QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Shift+Z"),
    QStringLiteral("Ctrl+Y"), QStringLiteral("Ctrl+B"), QStringLiteral("Ctrl+I"), QStringLiteral("Ctrl+U"),
    QStringLiteral("Ctrl+F"), QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+N"), QStringLiteral("Ctrl+Shift+N"),
    QStringLiteral("Ctrl+Shift+L"), QStringLiteral("Ctrl+O"), QStringLiteral("Ctrl+S"), QStringLiteral("F11"),
};

// The recent entry is called `library` because run() gives the library folder that name; the two
// must change together.
const QStringList kMenus = {
    QStringLiteral("File>New Page…"), QStringLiteral("File>New Folder…"), QStringLiteral("File>New Library…"),
    QStringLiteral("File>Import from Snipora…"), QStringLiteral("File>Open Library…"),
    QStringLiteral("File>Open Recent>library"), QStringLiteral("File>Close Library"),
    QStringLiteral("View>Edit / Read"), QStringLiteral("View>Read-only"), QStringLiteral("View>Theme>System"),
    QStringLiteral("View>Theme>Ink Night"), QStringLiteral("View>Theme>Rice Paper"),
    QStringLiteral("View>Language>简体中文"), QStringLiteral("View>Language>English"),
    QStringLiteral("View>Enter Full Screen"), QStringLiteral("Help>About Velumo"),
};

const QString kAscii = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCXYZ 0123456789 #*_[]()-`>|~!.,:;");
// Characters in these alphabets must each fit in one UTF-16 unit: randomText() picks by QString
// index and would cut a surrogate pair in half.
const QString kChinese = QStringLiteral("你好世界中文笔记页面标题内容今天写了一点东西，。！？、");

struct Control {
    QString key;
    bool inEditor = false;   // under the editor pane: acting on it may edit the open page
};

QString text(const Json& node, const char* field)
{
    const auto found = node.find(field);
    return found != node.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Goes through the widget tree depth first. A node that is disabled, has no key or is left alone
// is not listed itself, but its children are still visited. Once the editor pane is met, the flag
// is handed down to everything below it.
void collectControls(const Json& nodes, bool inEditor, QList<Control>& controls)
{
    for (const Json& node : nodes) {
        const QString key = text(node, "key");
        const bool editor = inEditor || key == QLatin1String("editorPane");
        const auto enabled = node.find("enabled");
        if (!key.isEmpty() && enabled != node.end() && enabled->is_boolean() && enabled->get<bool>()
            && !kLeftAlone.contains(key) && !key.startsWith(QLatin1String("reveal:")))
            controls.append({key, editor});
        if (const auto children = node.find("children"); children != node.end())
            collectControls(*children, editor, controls);
    }
}

// The page files under `root` (the metadata folder left out) and their bytes.
QHash<QString, QByteArray> pageFiles(const QString& root)
{
    QHash<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        if (!relative.startsWith(QLatin1String(".velumo/")))
            files.insert(relative, readFile(it.filePath()));
    }
    return files;
}

class Walk {
public:
    explicit Walk(quint32 seed) : m_random(seed) {}

    WalkOutcome run(int actions)
    {
        m_library = writeLibrary(m_home.filePath(QStringLiteral("library")));
        const QHash<QString, QByteArray> before = pageFiles(m_library);
        start();
        for (int i = 0; i < actions && m_findings.isEmpty(); ++i)
            step();
        // The program has to end before the second snapshot, or a save made on its way out would
        // be missed.
        finish();
        const QHash<QString, QByteArray> after = pageFiles(m_library);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // Pages are matched by path, so one that was moved, renamed or trashed is skipped: if
            // Plans.md now lies under notes/, the lookup finds nothing and there is no finding.
            const auto now = after.constFind(it.key());
            if (now != after.cend() && *now != it.value() && !m_touched.contains(it.key()))
                m_findings << QStringLiteral("%1 changed although the walk never typed into it:\n--- before\n%2\n--- after\n%3")
                                  .arg(it.key(), QString::fromUtf8(it.value()), QString::fromUtf8(*now));
        }
        // Each completed step records exactly one command, so 300 steps without a finding give 300
        // actions; the `tree` and `state` queries are neither recorded nor counted.
        return {m_findings, int(m_script.size()), m_findings.isEmpty() ? QString() : keepForReplay()};
    }

private:
    static QString writeLibrary(const QString& root)
    {
        for (const auto& [path, bytes] : kPages)
            writeFile(root + QLatin1Char('/') + path, bytes);
        // Resolved after the pages are written, because canonicalFilePath() answers an empty
        // string for a path that does not exist.
        return QFileInfo(root).canonicalFilePath();
    }

    // Keeps the walk's folder with its script and a fresh copy of the library; answers the replay command.
    QString keepForReplay()
    {
        // Otherwise the folder would go with this object when randomWalk() returns, and the replay
        // command would point to nothing.
        m_home.setAutoRemove(false);
        const QString script = m_home.filePath(QStringLiteral("walk.txt"));
        writeFile(script, m_script.join(QLatin1Char('\n')).toUtf8() + '\n');
        // The walk may have changed its own library, so the replay gets newly written pages, again
        // in a folder called `library` to match the recent entry in kMenus.
        const QString library = writeLibrary(m_home.filePath(QStringLiteral("replay/library")));
        return QStringLiteral("velumo-probe ui --appdata %1 --open %2 --script %3")
            .arg(m_home.filePath(QStringLiteral("replay/appdata")), library, script);
    }

    void start()
    {
        const QString appData = m_home.filePath(QStringLiteral("appdata"));
        const QString reports = m_home.filePath(QStringLiteral("reports"));
        QDir().mkpath(reports);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home and the XDG folders point into the walk's temporary folder, so that settings and
        // caches of the user or of another walk do not influence this one.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_home.filePath(QStringLiteral("home/") + QLatin1String(name));
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QLatin1String(name), dir);
        }
        // Sanitizer reports of this walk go to files of its own, whatever the options of the whole run.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            env.insert(QLatin1String(name), env.value(QLatin1String(name)) + QStringLiteral(":log_path=") + reports
                                                + QStringLiteral("/report"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_reports = reports;
        m_probe.setProcessEnvironment(env);
        m_probe.start(QStringLiteral(VELUMO_PROBE), {QStringLiteral("ui"), QStringLiteral("--appdata"), appData,
                                                      QStringLiteral("--open"), m_library, QStringLiteral("--script"),
                                                      QStringLiteral("-")});
        if (!m_probe.waitForStarted(kActionBoundMs))
            m_findings << QStringLiteral("the probe did not start: ") + m_probe.errorString();
    }

    // Sends one command and answers its JSON line; a program that ends or does not answer within the
    // bound becomes a finding (and none is answered).
    std::optional<Json> send(const QString& command, bool recorded = true)
    {
        // After a finding nothing more is sent, so a caller can issue commands in a row, as
        // touchOpenPage() and then an action, without checking each one.
        if (!m_findings.isEmpty())
            return std::nullopt;
        // Recorded before the write, so a command that crashes or hangs the program is the last
        // line of the replay script.
        if (recorded)
            m_script << command;
        m_probe.write(command.toUtf8() + '\n');
        QElapsedTimer timer;
        timer.start();
        // A complete line is looked for first, so an answer already received counts even if the
        // process has ended since. Waits are cut to one second so that the process state is
        // checked again: after 89,500 ms the wait is 500 ms, and at 90,000 ms the command counts
        // as hung.
        while (!m_probe.canReadLine()) {
            const qint64 left = kActionBoundMs - timer.elapsed();
            if (m_probe.state() != QProcess::Running) {
                m_findings << QStringLiteral("the program ended during `%1` (%2)").arg(command, exitText());
                return std::nullopt;
            }
            if (left <= 0) {
                m_findings << QStringLiteral("`%1` did not answer within %2 s").arg(command).arg(kActionBoundMs / 1000);
                m_probe.kill();
                // Waiting here leaves the process not running, so finish() skips its own shutdown
                // and goes straight to the sanitizer reports.
                m_probe.waitForFinished();
                return std::nullopt;
            }
            m_probe.waitForReadyRead(int(std::min<qint64>(left, 1000)));
        }
        try {
            return kit::parseJson(m_probe.readLine());
        } catch (const std::exception& error) {
            m_findings << QStringLiteral("`%1` answered no JSON: %2").arg(command, kit::describeException(error));
            return std::nullopt;
        }
    }

    QString exitText()
    {
        m_probe.waitForFinished(kActionBoundMs);
        QString text = m_probe.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                    : QStringLiteral("exit code %1").arg(m_probe.exitCode());
        // The offscreen platform's notes on what it cannot do are left out.
        QStringList lines;
        for (const QByteArray& line : m_probe.readAllStandardError().split('\n'))
            if (!line.startsWith("This plugin does not support"))
                lines << QString::fromUtf8(line);
        // Keeps the last 40 lines: of 100, mid() starts at 60; with fewer than 40, the maximum
        // with 0 keeps them all.
        return text + QStringLiteral("; its last output:\n") + lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join(QLatin1Char('\n'));
    }

    // The open page, counted as edited from now on.
    void touchOpenPage()
    {
        if (const std::optional<Json> state = send(QStringLiteral("state"), false)) {
            // `page` is relative to the library, the same form as the keys from pageFiles(), so
            // the final comparison can look it up directly.
            const QString page = text(state->at("state"), "page");
            if (!page.isEmpty())
                m_touched.insert(page);
        }
    }

    // A number from 0 to n - 1. n must be positive, so pickFrom() needs a list that is not empty.
    int below(int n) { return int(m_random.bounded(quint32(n))); }
    template <typename T>
    const T& pickFrom(const QList<T>& list) { return list.at(below(int(list.size()))); }

    // One to 16 characters, about one text in three Chinese. Spaces alone become `x`, so the
    // command does not go out with a blank argument.
    QString randomText()
    {
        const QString& alphabet = below(3) == 0 ? kChinese : kAscii;
        QString typed;
        for (int n = 1 + below(16); n > 0; --n)
            typed += alphabet.at(below(int(alphabet.size())));
        return typed.trimmed().isEmpty() ? QStringLiteral("x") : typed;
    }

    void pointer(const Control& control)
    {
        static const QStringList kinds = {QStringLiteral("click"), QStringLiteral("click"), QStringLiteral("click"),
                                          QStringLiteral("click"), QStringLiteral("rclick"), QStringLiteral("dclick"),
                                          QStringLiteral("hover")};
        // Marked before the pointer command is sent, since the command itself may leave another
        // page open.
        if (control.inEditor)
            touchOpenPage();
        send(pickFrom(kinds) + QLatin1Char(' ') + control.key);
    }

    void answerDialog(const QList<Control>& inDialog)
    {
        // The kind of dialog is not looked at, so an answer may not suit it; replies are ignored
        // here, and a failed command is no finding. Rolls 0 to 4 have one command each, while 5
        // and 6 use a control of the dialog, or cancel if it has none.
        switch (below(7)) {
        case 0: send(QStringLiteral("answer ") + randomText()); break;
        case 1: send(QStringLiteral("answer cancel")); break;
        case 2: send(QStringLiteral("pick ") + m_library); break;
        case 3: send(QStringLiteral("pick cancel")); break;
        case 4: send(QStringLiteral("key Esc")); break;
        default:
            if (!inDialog.isEmpty())
                pointer(pickFrom(inDialog));
            else
                send(QStringLiteral("answer cancel"));
        }
    }

    void step()
    {
        const std::optional<Json> tree = send(QStringLiteral("tree"), false);
        if (!tree)
            return;
        const Json& windows = tree->at("tree");
        QList<Control> controls;
        collectControls(windows, false, controls);
        // The front entry of the tree is taken as the window in use; anything but the main window
        // there counts as an open dialog.
        const bool dialogOpen = !windows.empty() && text(windows.front(), "key") != QLatin1String("mainWindow");
        QList<Control> inDialog;
        if (dialogOpen)
            collectControls(Json::array({windows.front()}), false, inDialog);
        // One roll decides the action. Without a dialog, 0 to 39 is a pointer action, 40 to 57
        // typing, 58 to 77 a key, 78 to 91 a menu item, 92 to 95 a pick and 96 to 99 `settle`.
        // With a dialog, rolls below 45 answer it, while 50 still types. If no control was found,
        // rolls below 40 fall through to typing.
        const int roll = below(100);
        if (dialogOpen && roll < 45) {
            answerDialog(inDialog);
        } else if (roll < 40 && !controls.isEmpty()) {
            pointer(pickFrom(controls));
        } else if (roll < 58) {
            touchOpenPage();
            send(QStringLiteral("type ") + randomText());
        } else if (roll < 78) {
            touchOpenPage();
            send(QStringLiteral("key ") + pickFrom(kKeys));
        } else if (roll < 92) {
            // No page is marked here: if a menu item changes the bytes of an unmarked page, that
            // is a finding.
            send(QStringLiteral("menu ") + pickFrom(kMenus));
        } else if (roll < 96) {
            send(QStringLiteral("pick ") + m_library);
        } else {
            send(QStringLiteral("settle"));
        }
    }

    void finish()
    {
        if (m_probe.state() == QProcess::Running) {
            m_probe.closeWriteChannel();
            if (!m_probe.waitForFinished(kActionBoundMs)) {
                m_findings << QStringLiteral("the program did not end after its last command");
                m_probe.kill();
                m_probe.waitForFinished();
            } else if (m_probe.exitStatus() != QProcess::NormalExit || m_probe.exitCode() > 1) {
                // 1 only says that some command failed (a key no longer shown, a disabled menu item).
                m_findings << QStringLiteral("the program ended badly: ") + exitText();
            }
        }
        // Read last, after a normal end as well as after a crash or a kill. Each report is cut to
        // 20,000 bytes.
        for (const QFileInfo& report : QDir(m_reports).entryInfoList(QDir::Files))
            m_findings << QStringLiteral("sanitizer report %1:\n%2")
                              .arg(report.fileName(), QString::fromUtf8(readFile(report.filePath()).left(20000)));
    }

    QRandomGenerator m_random;
    // Declared before m_probe and so destroyed after it: a process still running is killed before
    // its folder is removed.
    QTemporaryDir m_home;
    QString m_library;
    QString m_reports;
    QProcess m_probe;
    QStringList m_script;
    QStringList m_findings;
    QSet<QString> m_touched;
};

} // namespace

WalkOutcome randomWalk(quint32 seed, int actions)
{
    return Walk(seed).run(actions);
}

} // namespace velumo::test
