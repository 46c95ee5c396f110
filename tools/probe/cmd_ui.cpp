// `velumo-probe ui --appdata DIR [--open ROOT] [--lang en|zh] [--theme ID] [--size WxH] --script FILE`: runs
// the real application (host window, native channel, root view, controller; no background services) under
// the current Qt platform and runs one command per line of the script, printing one JSON line per command:
//   click KEY, dclick KEY, rclick KEY, hover KEY   pointer actions on the visible widget (or item-view row,
//                                                   or part of a row, such as a tag chip) whose key is
//                                                   KEY, at its centre
//   type TEXT                                       types any text into the focused widget
//   key SEQ                                         one key combination ("Ctrl+N", "Esc") to the focused widget
//   menu TITLE>ITEM[>ITEM]                          chooses a menu item by its English or Chinese text;
//   menu TITLE                                      opens that menu of the menu bar (for `shot FILE menu:…`),
//   menu TITLE>SUBMENU                              and a submenu of it
//   answer TEXT|cancel                              answers the open (or next) name prompt, confirmation or
//                                                   menu; "cancel" dismisses it
//   pick PATH|cancel                                answers the open (or next) folder picker or file dialog
//   wait MS                                         lets the event loop run for MS milliseconds
//   await KEY                                       until a widget (or row) KEY is visible, at most 30 s
//   quickpanel                                      starts the quick panel service, as the program does after
//                                                   its first frame (once; its failures are its own)
//   settle                                          until the controller is idle (a tag, saved view or
//                                                   search shown), no print or PDF export
//                                                   runs, the window shows the home page of its state
//                                                   (welcome page or workspace) and 250 ms pass without a
//                                                   notification
//   tree [KEY]                                      the visible widgets under KEY (default: every visible
//                                                   window): key, class, text, enabled, checked, geometry;
//                                                   a text field's placeholder; "cut" when a one-line
//                                                   label or a shown placeholder does not fit whole
//   state                                           the controller's state, as `ctl` prints it
//   shot FILE [KEY]                                 a PNG of the main window (or of the widget KEY)
//   clipboard                                       the clipboard's "text" and "html" (null when absent)
//   qtmessage NAME                                  Qt's own message box, as Qt's file dialog asks before it
//                                                   replaces the file NAME (a warning with Yes and No, in Qt's
//                                                   words), over the dialog in front or the main window; it
//                                                   opens without a loop of its own and stays until Esc or a
//                                                   click closes it (key "qt:messageBox")
//   legibility [all]                                once their animations have ended, every text the
//                                                   visible windows show, measured from their pixels
//                                                   (legibility.h): "texts" (how many),
//                                                   "failures" (those below their contrast: 4.5:1, or 3:1
//                                                   for large, placeholder, disabled and symbol texts),
//                                                   under Chinese "latin" (texts holding Latin letters);
//                                                   with "all" also "samples", every text
// PDF export and printing go through the program's web-engine printer. Windows that Qt's own file dialog opens
// in an event loop of their own (a message box for a folder that does not exist or a name it refuses, a context
// menu) would hold the command until they close: the probe answers each message box as Esc does (its escape
// button; else its only or default button) and closes any other such window, telling it on the standard error;
// the message box `qtmessage` shows is left to the script.
// Empty lines and lines starting with "//" are skipped. A command that fails prints "ok": false with the
// reason and the script goes on; the exit status is then 1. `--script -` reads the commands from the standard
// input, each answered before the next line is read, so that a driver can choose a command by the last answer.

#include "probe.h"

#include "ctl_state.h"
#include "legibility.h"

#include "host/host.h"
#include "host/html_printer.h"
#include "host/main_window.h"
#include "kit/async/wait_for.h"
#include "kit/engines/engine.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "platform/app_settings.h"
#include "quickpanel/quick_panel_service.h"
#include "ui/app/app_main.h"
#include "ui/app/app_menus.h"
#include "ui/app/startup_hooks.h"
#include "ui/app/velumo_app.h"
#include "ui/welcome/welcome_page.h"
#include "ui/widgets/dialog_service.h"
#include "ui/widgets/keyed_widgets.h"
#include "ui/widgets/mnemonics.h"
#include "workspace/workspace_controller.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace velumo::probe {
namespace {

void runEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < ms);
}

QString withoutCheck(const QString& label)
{
    const QString check = QStringLiteral("✓ ");
    return label.startsWith(check) ? label.mid(check.size()) : label;
}

bool labelMatches(const QString& label, const QString& wanted)
{
    const QString plain = withoutMnemonic(withoutCheck(label));
    return plain == wanted || label == wanted || plain.section(QStringLiteral("  "), 0, 0) == wanted;
}

// The key of the menu item at the path of labels, each label in either language.
std::optional<QString> menuKey(VelumoApp& app, const QStringList& path)
{
    const QList<Menu> english = app.menusIn(L::forLanguage(QStringLiteral("en")));
    const QList<Menu> chinese = app.menusIn(L::forLanguage(QStringLiteral("zh")));
    for (int m = 0; m < english.size() && m < chinese.size(); ++m) {
        if (!labelMatches(english[m].title, path.value(0)) && !labelMatches(chinese[m].title, path.value(0)))
            continue;
        // Both languages build the same items in the same order.
        QList<MenuItem> en = english[m].items;
        QList<MenuItem> zh = chinese[m].items;
        for (int level = 1; level < path.size(); ++level) {
            int found = -1;
            for (int i = 0; i < en.size() && i < zh.size() && found < 0; ++i)
                if (!en[i].isSeparator() && (labelMatches(en[i].label, path[level]) || labelMatches(zh[i].label, path[level])))
                    found = i;
            if (found < 0)
                break;
            if (level == path.size() - 1)
                return en[found].key;
            en = en[found].items;
            zh = zh[found].items;
        }
    }
    return std::nullopt;
}

// The key of the menu bar's menu with the title, in either language.
std::optional<QString> menuTitleKey(VelumoApp& app, const QString& title)
{
    for (const L* l : {&L::forLanguage(QStringLiteral("en")), &L::forLanguage(QStringLiteral("zh"))})
        for (const Menu& menu : app.menusIn(*l))
            if (labelMatches(menu.title, title))
                return menu.key;
    return std::nullopt;
}

// Marks the message box `qtmessage` shows: the script answers it.
const char* const kScriptsOwn = "velumoProbeScriptsOwn";

// Whether `window` was opened by Qt's own file dialog (one of its widgets is the window's parent).
bool openedByFileDialog(const QWidget* window)
{
    for (const QWidget* parent = window->parentWidget(); parent; parent = parent->parentWidget())
        if (qobject_cast<const QFileDialog*>(parent))
            return true;
    return false;
}

// Answers or closes the windows Qt's own dialogs open in event loops of their own (see the top of this file).
// The program's own questions go through the dialog service and are never message boxes.
void answerQtsOwnWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->property(kScriptsOwn).toBool())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            std::cerr << "velumo-probe: answered Qt's message box \"" << box->text().toStdString() << "\"\n";
            // As Esc does: the escape button. A box without one takes its only button, or its default one.
            if (!box->close()) {
                QAbstractButton* button = box->buttons().size() == 1 ? box->buttons().constFirst()
                                                                       : static_cast<QAbstractButton*>(box->defaultButton());
                if (button)
                    button->click();
            }
        } else if (openedByFileDialog(window)) {
            std::cerr << "velumo-probe: closed a " << window->metaObject()->className() << " of Qt's file dialog\n";
            window->close();
        }
    }
}

class UiScript {
public:
    UiScript(host::Host& host, VelumoApp& app, WorkspaceController& controller)
        : m_host(host), m_app(app), m_controller(controller)
    {
        QObject::connect(&controller, &WorkspaceController::changed, [this] { m_lastNotification.restart(); });
        QObject::connect(&controller, &WorkspaceController::appearance, [this] { m_lastNotification.restart(); });
        m_lastNotification.start();
        // Runs in the event loops those windows start too.
        m_qtsOwnWindows.setInterval(50);
        QObject::connect(&m_qtsOwnWindows, &QTimer::timeout, &answerQtsOwnWindows);
        m_qtsOwnWindows.start();
    }

    // Runs one line; fills `out` and answers whether it succeeded.
    bool run(const QString& command, const QString& argument, Json& out);

private:
    QWidget* mainWindow() const { return &m_host.window(); }

    struct Target {
        QWidget* widget;
        QPoint centre;   // in the widget's coordinates
    };

    Target target(const QString& key) const
    {
        const auto found = findKeyed(mainWindow(), key);
        if (!found)
            throw ProbeError(QStringLiteral("no visible widget ") + key);
        return {found->widget, found->rect.center()};
    }

    QWidget* focusTarget() const
    {
        if (QWidget* focus = QApplication::focusWidget())
            return focus;
        if (QWidget* active = QApplication::activeWindow())
            return active;
        return mainWindow();
    }

    // Each character as a key press to the focus widget: ASCII through its key, any other character (CJK,
    // emoji) as a key event without a key code carrying its text, as a keyboard layout or an input
    // method's direct commit delivers it.
    void typeText(const QString& text) const
    {
        for (int i = 0; i < text.size();) {
            const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, length);
            if (character.at(0).unicode() < 0x80)
                QTest::keyClicks(focusTarget(), character);
            else
                QTest::sendKeyEvent(QTest::Click, focusTarget(), Qt::Key_unknown, character, Qt::NoModifier);
            i += length;
        }
    }

    // Without a window manager (the offscreen platform) nothing activates the main window again when a
    // dialog or menu over it has closed, and the keys that follow would reach no widget: do what a window
    // manager does.
    void reactivateMainWindow() const
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen") && !QApplication::activeWindow()
            && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && mainWindow()->isVisible())
            QApplication::setActiveWindow(mainWindow());
    }

    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        // A close clears the session at once but shows the welcome page only when it has ended, so the
        // home page is awaited too: the welcome page exactly while no library is open.
        const auto busy = [this] {
            const bool welcomeShown = qobject_cast<WelcomePage*>(m_app.page()) != nullptr;
            return m_controller.busy() || m_controller.selecting() || m_controller.fontDownloadRunning()
                || !host::HtmlPrinter::running().isEmpty()
                || (m_controller.session() && !m_controller.session()->queue().isFinished())
                || welcomeShown != (m_controller.session() == nullptr);
        };
        while ((busy() || m_lastNotification.elapsed() < 250) && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void legibility(bool all, Json& out) const;

    host::Host& m_host;
    VelumoApp& m_app;
    WorkspaceController& m_controller;
    QElapsedTimer m_lastNotification;
    QTimer m_qtsOwnWindows;
};

Json sampleJson(const TextSample& sample, const QWidget* window)
{
    Json json = Json::object();
    json["text"] = kit::toStd(sample.text);
    json["key"] = kit::toStd(sample.key);
    json["class"] = kit::toStd(sample.widgetClass);
    json["window"] = kit::toStd(window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                                : window->objectName());
    json["kind"] = kit::toStd(kindName(sample.kind));
    json["ratio"] = std::round(sample.ratio * 100) / 100;
    json["required"] = sample.required();
    json["ink"] = kit::toStd(sample.ink.name());
    json["background"] = kit::toStd(sample.background.name());
    json["px"] = std::round(sample.pixelSize * 10) / 10;
    json["geometry"] = Json::array({sample.rect.x(), sample.rect.y(), sample.rect.width(), sample.rect.height()});
    return json;
}

// Whether a window still animates something (a theme's cross-fade, a row's hover tint, a panel fading in).
bool animating(const QList<QWidget*>& windows)
{
    for (QWidget* window : windows)
        for (const QAbstractAnimation* animation : window->findChildren<QAbstractAnimation*>())
            if (animation->state() == QAbstractAnimation::Running)
                return true;
    return false;
}

void UiScript::legibility(bool all, Json& out) const
{
    // Colours still changing are not what the user reads: wait (at most 5 s) until they have settled.
    QElapsedTimer timer;
    timer.start();
    while (animating(visibleWindows(mainWindow())) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool chinese = L::of(*mainWindow()).isChinese();
    static const QRegularExpression latinLetter(QStringLiteral("\\p{Latin}"));
    Json failures = Json::array();
    Json latin = Json::array();
    Json samples = Json::array();
    int count = 0;
    for (QWidget* window : visibleWindows(mainWindow())) {
        for (const TextSample& sample : measureTexts(window)) {
            ++count;
            Json json = sampleJson(sample, window);
            if (!sample.legible())
                failures.push_back(json);
            if (chinese && sample.text.contains(latinLetter)) {
                Json found = Json::object();
                found["text"] = json["text"];
                found["key"] = json["key"];
                latin.push_back(std::move(found));
            }
            if (all)
                samples.push_back(std::move(json));
        }
    }
    out["texts"] = count;
    out["failures"] = std::move(failures);
    if (chinese)
        out["latin"] = std::move(latin);
    if (all)
        out["samples"] = std::move(samples);
}

bool UiScript::run(const QString& command, const QString& argument, Json& out)
{
    if (command == QLatin1String("click") || command == QLatin1String("dclick") || command == QLatin1String("rclick")) {
        const Target at = target(argument);
        if (command == QLatin1String("click")) {
            QTest::mouseClick(at.widget, Qt::LeftButton, Qt::NoModifier, at.centre);
        } else if (command == QLatin1String("dclick")) {
            QTest::mouseClick(at.widget, Qt::LeftButton, Qt::NoModifier, at.centre);
            QTest::mouseDClick(at.widget, Qt::LeftButton, Qt::NoModifier, at.centre);
        } else {
            QTest::mouseClick(at.widget, Qt::RightButton, Qt::NoModifier, at.centre);
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at.centre, at.widget->mapToGlobal(at.centre));
            QCoreApplication::sendEvent(at.widget, &menuEvent);
        }
    } else if (command == QLatin1String("hover")) {
        const Target at = target(argument);
        QWidget* window = at.widget->window();
        QTest::mouseMove(window->windowHandle(), at.widget->mapTo(window, at.centre));
    } else if (command == QLatin1String("type")) {
        typeText(argument);
    } else if (command == QLatin1String("key")) {
        const QKeySequence sequence(argument, QKeySequence::PortableText);
        if (sequence.isEmpty())
            throw ProbeError(QStringLiteral("not a key: ") + argument);
        const int combined = sequence[0];
        QTest::keyClick(focusTarget(), Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    } else if (command == QLatin1String("menu")) {
        const QStringList path = argument.split(QLatin1Char('>'));
        if (path.size() == 1) {
            const auto key = menuTitleKey(m_app, argument);
            QAction* action = key ? m_app.menuBar()->action(*key) : nullptr;
            if (!action)
                throw ProbeError(QStringLiteral("no menu ") + argument);
            out["key"] = kit::toStd(*key);
            m_app.menuBar()->setActiveAction(action);
            runEvents(50);
            return true;
        }
        const auto key = menuKey(m_app, path);
        if (!key)
            throw ProbeError(QStringLiteral("no menu item ") + argument);
        QAction* action = m_app.menuBar()->action(*key);
        if (!action || !action->isEnabled())
            throw ProbeError(QStringLiteral("menu item disabled: ") + argument);
        out["key"] = kit::toStd(*key);
        if (action->menu() && path.size() == 2) {
            // A submenu opens inside its open menu.
            const auto titleKey = menuTitleKey(m_app, path.first());
            QAction* title = titleKey ? m_app.menuBar()->action(*titleKey) : nullptr;
            if (!title || !title->menu())
                throw ProbeError(QStringLiteral("no menu ") + path.first());
            m_app.menuBar()->setActiveAction(title);
            runEvents(50);
            title->menu()->setActiveAction(action);
            runEvents(50);
            return true;
        }
        action->trigger();
    } else if (command == QLatin1String("answer") || command == QLatin1String("pick")) {
        const DialogAnswer answer = argument == QLatin1String("cancel") ? DialogAnswer() : DialogAnswer(argument);
        DialogService& dialogs = DialogService::of(mainWindow());
        if (command == QLatin1String("answer"))
            dialogs.answer(answer);
        else
            dialogs.pick(answer);
        runEvents(20);
    } else if (command == QLatin1String("wait")) {
        bool ok = false;
        const int ms = argument.toInt(&ok);
        if (!ok || ms < 0)
            throw ProbeError(QStringLiteral("wait needs milliseconds"));
        runEvents(ms);
    } else if (command == QLatin1String("await")) {
        QElapsedTimer timer;
        timer.start();
        while (!findKeyed(mainWindow(), argument)) {
            if (timer.elapsed() > 30000)
                throw ProbeError(QStringLiteral("no visible widget ") + argument);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    } else if (command == QLatin1String("settle")) {
        settle();
    } else if (command == QLatin1String("quickpanel")) {
        if (!QuickPanelService::instance(m_controller))
            kit::waitFor(startup::startQuickPanel(m_controller));
    } else if (command == QLatin1String("tree")) {
        Json nodes = Json::array();
        if (argument.isEmpty()) {
            for (QWidget* window : visibleWindows(mainWindow()))
                nodes.push_back(keyedTree(window, window));
        } else {
            const Target at = target(argument);
            QWidget* window = at.widget->window();
            nodes.push_back(keyedTree(at.widget, window));
        }
        out["tree"] = std::move(nodes);
    } else if (command == QLatin1String("state")) {
        out["state"] = stateJson(m_controller);
    } else if (command == QLatin1String("shot")) {
        const QString file = argument.section(QLatin1Char(' '), 0, 0);
        const QString key = argument.section(QLatin1Char(' '), 1);
        QWidget* widget = key.isEmpty() ? mainWindow() : target(key).widget;
        const QImage image = widget->grab().toImage();
        if (file.isEmpty() || !image.save(file, "PNG"))
            throw ProbeError(QStringLiteral("cannot write ") + file);
        out["size"] = Json::array({image.width(), image.height()});
    } else if (command == QLatin1String("legibility")) {
        legibility(argument == QLatin1String("all"), out);
    } else if (command == QLatin1String("qtmessage")) {
        QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : mainWindow();
        const QString text = QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(argument);
        auto* box = new QMessageBox(QMessageBox::Warning, over->windowTitle(), text, QMessageBox::Yes | QMessageBox::No, over);
        box->setObjectName(QStringLiteral("qt:messageBox"));
        box->setProperty(kScriptsOwn, true);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    } else if (command == QLatin1String("clipboard")) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        out["text"] = data && data->hasText() ? Json(kit::toStd(data->text())) : Json();
        out["html"] = data && data->hasHtml() ? Json(kit::toStd(data->html())) : Json();
    } else {
        throw ProbeError(QStringLiteral("unknown command: ") + command);
    }
    // Let queued effects of the command (coalesced syncs, posted events) happen before the next line.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    reactivateMainWindow();
    return true;
}

std::optional<QSize> parseSize(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char('x'));
    bool okW = false;
    bool okH = false;
    const int w = parts.value(0).toInt(&okW);
    const int h = parts.value(1).toInt(&okH);
    if (parts.size() != 2 || !okW || !okH || w <= 0 || h <= 0)
        throw ProbeError(QStringLiteral("--size needs WxH"));
    return QSize(w, h);
}

int runUi(QStringList args)
{
    const auto appData = takeOption(args, QStringLiteral("--appdata"));
    const auto open = takeOption(args, QStringLiteral("--open"));
    const auto lang = takeOption(args, QStringLiteral("--lang"));
    const auto theme = takeOption(args, QStringLiteral("--theme"));
    const auto size = parseSize(takeOption(args, QStringLiteral("--size")));
    const auto scriptPath = takeOption(args, QStringLiteral("--script"));
    if (!appData || !scriptPath || !args.isEmpty())
        throw ProbeError(QStringLiteral("usage: velumo-probe ui --appdata DIR [--open ROOT] [--lang en|zh] "
                                        "[--theme ID] [--size WxH] --script FILE"));
    const bool fromInput = *scriptPath == QLatin1String("-");
    QStringList lines;
    if (!fromInput) {
        QFile scriptFile(*scriptPath);
        if (!scriptFile.open(QIODevice::ReadOnly))
            throw ProbeError(QStringLiteral("cannot read ") + *scriptPath);
        lines = QString::fromUtf8(scriptFile.readAll()).split(QLatin1Char('\n'));
    }
    qsizetype nextLine = 0;
    const auto readLine = [&]() -> std::optional<QString> {
        if (!fromInput)
            return nextLine < lines.size() ? std::optional<QString>(lines.at(nextLine++)) : std::nullopt;
        std::string line;
        if (!std::getline(std::cin, line))
            return std::nullopt;
        return QString::fromStdString(line);
    };

    if (lang || theme) {
        AppSettings settings = AppSettings::load(*appData);
        if (lang && !settings.setLanguage(*lang) && settings.language() != *lang)
            throw ProbeError(QStringLiteral("--lang needs en or zh"));
        if (theme && !settings.setTheme(*theme) && settings.theme() != *theme)
            throw ProbeError(QStringLiteral("unknown theme ") + *theme);
    }

    StartOptions options;
    options.appDataDir = *appData;
    options.openLibrary = open;
    options.backgroundServices = false;
    host::Host host([options](kit::Engine& engine) { return appMain(engine, options); },
                    host::Host::Options{QString(), host::HtmlPrinter::print});
    host.window().resize(size.value_or(QSize(1200, 780)));
    host.window().show();
    QApplication::setActiveWindow(&host.window());

    QElapsedTimer started;
    started.start();
    MainEngineState& state = host.mainEngine().state<MainEngineState>();
    while ((!state.app || !state.controller || state.controller->busy()) && started.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!state.app || !state.controller)
        throw ProbeError(QStringLiteral("the application did not start"));
    runEvents(50);

    UiScript script(host, *state.app, *state.controller);
    int status = 0;
    while (const std::optional<QString> raw = readLine()) {
        const QString line = raw->endsWith(QLatin1Char('\r')) ? raw->chopped(1) : *raw;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        const int space = line.indexOf(QLatin1Char(' '));
        const QString command = space < 0 ? line : line.left(space);
        const QString argument = space < 0 ? QString() : line.mid(space + 1);
        Json out = Json::object();
        out["cmd"] = kit::toStd(command);
        if (space >= 0)
            out["arg"] = kit::toStd(argument);
        try {
            script.run(command, argument, out);
            out["ok"] = true;
        } catch (const std::exception& error) {
            out["ok"] = false;
            out["error"] = kit::toStd(kit::describeException(error));
            status = 1;
        }
        printLine(out);
    }
    // Questions and popups left open are cancelled and closed, so that the tasks waiting for them end before
    // the program does.
    DialogService& dialogs = DialogService::of(&host.window());
    for (int tries = 0; tries < 20 && !dialogs.openQuestions().isEmpty(); ++tries) {
        if (isPickKind(dialogs.openQuestions().constLast().kind))
            dialogs.pick(std::nullopt);
        else
            dialogs.answer(std::nullopt);
        runEvents(20);
    }
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &host.window() && window->isVisible())
            window->close();
    runEvents(20);
    // What the program's quit does: the library switches still running end, then the library closes.
    if (state.controller) {
        kit::waitFor(state.controller->end());
        runEvents(20);
    }
    return status;
}

const Registration registration([] { registerCommand(QStringLiteral("ui"), runUi); });

} // namespace
} // namespace velumo::probe
