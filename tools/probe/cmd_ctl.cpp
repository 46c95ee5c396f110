// `velumo-probe ctl --appdata DIR --script FILE`: runs a script of workspace controller operations, one per
// line: the operation's name, then either nothing, one text argument (the rest of the line) or a JSON array
// of arguments. "@" followed by a library path stands for the id of the page at that path; "#N" in
// restoreFromTrash and selectTrashItem for the N-th trash entry. `wait` lets pending work finish (library work
// and a running font download pass). `orderedPages KEY` orders the live pages of the selected folder as the
// page list does and answers their paths; `clickPage` takes the clicked page, then "shift" and/or "command",
// with the folder's pages in that order as the visible list. `setSystemThemes` takes "light=ID" and/or
// "dark=ID". Empty lines
// and lines starting with "//" are skipped. After each operation one JSON line: the operation, its answer,
// the notifications since the previous line and the controller's state.

#include "probe.h"

#include "ctl_state.h"

#include "host/native_channel.h"
#include "kit/async/wait_for.h"
#include "kit/engines/binary_messenger.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "platform/system_trash.h"
#include "workspace/describe_failure.h"
#include "workspace/workspace_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

namespace velumo::probe {
namespace {

// Answers the path, the form that "@" takes in later script lines, and JSON null when the
// operation gave no page.
Json pageJson(const std::optional<PageMeta>& page)
{
    return page ? Json(kit::toStd(page->path())) : Json();
}

// Turns one parsed script line into calls on the controller. Operations that return a task are
// waited for, so a line has its answer before the next one starts. It keeps no state of its own
// between lines; what carries over lives in the controller.
class Script {
public:
    explicit Script(WorkspaceController& controller) : m_controller(controller) {}

    Json run(const QString& op, const QStringList& args);

private:
    // The operations of the page list, the folder tree and appearance; null when `op` is none of them.
    std::optional<Json> runListOrAppearance(const QString& op, const QStringList& args);
    // The live pages directly in the selected folder, ordered as the page list orders them under `key`.
    QList<PageMeta> folderPages(const QString& key);

    // For arguments an operation cannot do without: a missing one throws, with its number counted
    // from 1. Optional arguments are read with args.value() instead, which gives an empty text
    // when there is none.
    QString arg(const QStringList& args, int index) const
    {
        if (index >= args.size())
            throw ProbeError(QStringLiteral("missing argument %1").arg(index + 1));
        return args[index];
    }

    // A page id, or for "@path" the id of the live page at that path (the text itself when there is none).
    QString pageId(const QString& text) const
    {
        // With no library open there is nothing to look up, so the text is passed on as it stands,
        // "@" included.
        if (!text.startsWith(QLatin1Char('@')) || !m_controller.session())
            return text;
        const auto page = m_controller.session()->library().pageByPath(text.mid(1));
        return page ? page->id() : text;
    }

    QStringList pageIds(const QStringList& texts) const
    {
        QStringList ids;
        for (const QString& text : texts)
            ids.append(pageId(text));
        return ids;
    }

    // Entries count from 0, so "#0" is the first. A number outside the list falls through to the
    // comparison with the ids, and a text that matches none of them throws. The item is returned
    // as a copy, so it stays usable when the controller's list changes during the operation.
    TrashItem trashItem(const QString& text) const
    {
        const auto& items = m_controller.trashItems();
        if (text.startsWith(QLatin1Char('#'))) {
            const int index = text.mid(1).toInt();
            if (index >= 0 && index < items.size())
                return items[index];
        }
        for (const TrashItem& item : items)
            if (item.id() == text)
                return item;
        throw ProbeError(QStringLiteral("no trash entry ") + text);
    }

    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        // The session is asked for anew each time, because it can go away while events are
        // processed.
        const auto busy = [this] {
            return m_controller.fontDownloadRunning()
                || (m_controller.session() && !m_controller.session()->queue().isFinished());
        };
        // The first 300 ms pass even when nothing is pending, so that work started by an event
        // handled meanwhile is noticed too. After that the loop goes on only while something is
        // busy, and ends at 10 seconds without an error even if it still is.
        while (timer.elapsed() < 300 || (busy() && timer.elapsed() < 10000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    WorkspaceController& m_controller;
};

// Operations without an answer return JSON null. A name not found here goes to
// runListOrAppearance, and one unknown there too throws, which ends the script, since runCtl does
// not catch it.
Json Script::run(const QString& op, const QStringList& args)
{
    WorkspaceController& c = m_controller;
    if (op == QLatin1String("wait")) {
        settle();
        return Json();
    }
    if (op == QLatin1String("openLibrary"))
        return kit::waitFor(c.openLibrary(arg(args, 0)));
    if (op == QLatin1String("createLibrary"))
        return kit::waitFor(c.createLibrary(arg(args, 0), arg(args, 1)));
    if (op == QLatin1String("closeLibrary")) {
        kit::waitFor(c.closeLibrary());
        return Json();
    }
    if (op == QLatin1String("openLast")) {
        kit::waitFor(c.openLast());
        return Json();
    }
    if (op == QLatin1String("forgetLibrary")) {
        c.forgetLibrary(arg(args, 0));
        return Json();
    }
    if (op == QLatin1String("recentLibraries"))
        return toJson(c.recentLibraries());
    if (op == QLatin1String("clearError")) {
        c.clearError();
        return Json();
    }
    if (op == QLatin1String("setQuery")) {
        kit::waitFor(c.setQuery(args.value(0)));
        return Json();
    }
    if (op == QLatin1String("selectFolder")) {
        // Without an argument the path is empty, which selects the library's root.
        c.selectFolder(args.value(0));
        return Json();
    }
    if (op == QLatin1String("selectTag")) {
        kit::waitFor(c.selectTag(arg(args, 0)));
        return Json();
    }
    if (op == QLatin1String("selectView")) {
        kit::waitFor(c.selectView(arg(args, 0)));
        return Json();
    }
    if (op == QLatin1String("selectTrash")) {
        c.selectTrash();
        return Json();
    }
    if (op == QLatin1String("selectTrashItem")) {
        // Goes through the entry rather than passing the text on, so "#N" works and an unknown
        // entry throws before the controller is called.
        c.selectTrashItem(trashItem(arg(args, 0)).id());
        return Json();
    }
    if (op == QLatin1String("selectTrashPage")) {
        c.selectTrashPage(arg(args, 0));
        return Json();
    }
    if (op == QLatin1String("revealPage")) {
        c.revealPage(pageId(arg(args, 0)));
        return Json();
    }
    if (op == QLatin1String("setMode")) {
        // Any text other than "source" means edit.
        c.setMode(arg(args, 0) == QLatin1String("source") ? ViewMode::source : ViewMode::edit);
        return Json();
    }
    if (op == QLatin1String("toggleMode")) {
        c.toggleMode();
        return Json();
    }
    if (op == QLatin1String("createPage"))
        return pageJson(kit::waitFor(c.createPage(args.value(0), args.value(1))));
    if (op == QLatin1String("addPageQuietly"))
        return pageJson(kit::waitFor(c.addPageQuietly(arg(args, 0), arg(args, 1), args.value(2))));
    if (op == QLatin1String("deletePage"))
        return kit::waitFor(c.deletePage(pageId(arg(args, 0))));
    // All arguments are pages here, unlike in movePages, where the last one is the target.
    if (op == QLatin1String("deletePages"))
        return kit::waitFor(c.deletePages(pageIds(args)));
    if (op == QLatin1String("movePage"))
        return kit::waitFor(c.movePage(pageId(arg(args, 0)), args.value(1)));
    // The last argument is the target folder, the ones before it are the pages: ["@a.md", "@b.md",
    // "docs"] moves two pages to docs. With no arguments the page list and the folder are both
    // empty.
    if (op == QLatin1String("movePages"))
        return kit::waitFor(c.movePages(pageIds(args.mid(0, args.size() - 1)), args.value(args.size() - 1)));
    if (op == QLatin1String("renamePage"))
        return kit::waitFor(c.renamePage(pageId(arg(args, 0)), arg(args, 1)));
    if (op == QLatin1String("createFolder"))
        return toJson(kit::waitFor(c.createFolder(arg(args, 0), arg(args, 1))));
    if (op == QLatin1String("deleteFolder"))
        return kit::waitFor(c.deleteFolder(arg(args, 0)));
    if (op == QLatin1String("moveFolder"))
        return kit::waitFor(c.moveFolder(arg(args, 0), args.value(1)));
    if (op == QLatin1String("renameFolder"))
        return kit::waitFor(c.renameFolder(arg(args, 0), arg(args, 1)));
    if (op == QLatin1String("setFolderColor")) {
        // A missing colour is passed as no value, which differs from an empty text.
        c.setFolderColor(arg(args, 0), args.size() > 1 ? std::optional<QString>(args[1]) : std::nullopt);
        return Json();
    }
    if (op == QLatin1String("deleteView"))
        return kit::waitFor(c.deleteView(arg(args, 0)));
    if (op == QLatin1String("emptyTrash"))
        return kit::waitFor(c.emptyTrash());
    if (op == QLatin1String("restoreFromTrash"))
        return kit::waitFor(c.restoreFromTrash(trashItem(arg(args, 0))));
    if (op == QLatin1String("convertToMarkdown"))
        return kit::waitFor(c.convertToMarkdown(pageId(arg(args, 0))));
    // Everything after the page is a tag; with the page alone an empty tag list is set.
    if (op == QLatin1String("setMetaTags"))
        return kit::waitFor(c.setMetaTags(pageId(arg(args, 0)), args.mid(1)));
    if (op == QLatin1String("afterImport")) {
        kit::waitFor(c.afterImport(args.value(0)));
        return Json();
    }
    // The optional tells "not my operation" from an operation whose answer is JSON null: the
    // latter still holds a value and is returned.
    if (auto answer = runListOrAppearance(op, args))
        return *answer;
    throw ProbeError(QStringLiteral("unknown operation: ") + op);
}

// Not a mere query: orderedIds remembers the key and the order in the controller. Asking again
// with the same key keeps the places of known pages, while another key sorts afresh, so a call
// here affects what later script lines see.
QList<PageMeta> Script::folderPages(const QString& key)
{
    QList<PageMeta> pages;
    if (!m_controller.session())
        return pages;
    const Library& library = m_controller.session()->library();
    const QString folder = m_controller.folder();
    QStringList ids;
    for (const PageMeta& page : library.pages()) {
        // The part before the last slash is the page's folder: "a/b/c.md" lies in "a/b", and
        // "c.md", having no slash, in the root, whose path is empty. Pages of subfolders do not
        // match.
        const int slash = page.path().lastIndexOf(QLatin1Char('/'));
        if ((slash < 0 ? QString() : page.path().left(slash)) == folder)
            ids.append(page.id());
    }
    // Kept in a local for the whole loop, because the lambda below takes pointers to its entries.
    const Snapshot files = library.files();
    const PageMetas& metas = library.metas();
    // The time of the file in the snapshot comes first; the page record's own time serves only
    // when the snapshot has no such file. The lookups in `metas` are not tested for null: the ids
    // were taken from this library's pages just above.
    for (const QString& id : m_controller.orderedIds(key, ids, [&](const QString& id) {
             const PageMeta& page = *metas.find(id);
             const FileEntry* entry = files.find(page.path());
             return entry ? entry->modified : page.modifiedAt();
         }))
        pages.append(*metas.find(id));
    return pages;
}

// A matching operation without an answer runs through the chain to the JSON null at the end;
// orderedPages returns its own answer early, and an unknown name leaves through the last branch
// with no value.
std::optional<Json> Script::runListOrAppearance(const QString& op, const QStringList& args)
{
    WorkspaceController& c = m_controller;
    if (op == QLatin1String("orderedPages")) {
        QStringList paths;
        for (const PageMeta& page : folderPages(arg(args, 0)))
            paths.append(page.path());
        return toJson(paths);
    }
    if (op == QLatin1String("selectPage"))
        c.selectPage(pageId(arg(args, 0)));
    else if (op == QLatin1String("clickPage")) {
        QStringList visible;
        // Reuses the key of the last ordering, so that the click sees the list as it was shown and
        // does not cause a new sort. Before any ordering, the selected folder's path is the key.
        for (const PageMeta& page : folderPages(c.orderKey().value_or(c.folder())))
            visible.append(page.id());
        // The modifiers need the array form: clickPage ["@a.md", "shift"]. Written as plain text,
        // "@a.md shift" would be one argument and no modifier would be found.
        c.clickPage(pageId(arg(args, 0)), visible, args.contains(QLatin1String("shift")),
                    args.contains(QLatin1String("command")));
    } else if (op == QLatin1String("clearPicked"))
        c.clearPicked();
    else if (op == QLatin1String("toggleExpanded"))
        c.toggleExpanded(args.value(0));
    else if (op == QLatin1String("setColorFilter"))
        c.setColorFilter(args.isEmpty() || args[0] == QLatin1String("none") ? std::nullopt
                                                                           : std::optional<QString>(args[0]));
    else if (op == QLatin1String("setTheme"))
        c.setTheme(arg(args, 0));
    else if (op == QLatin1String("setSystemThemes")) {
        // A side that is not named stays without a value: ["dark=x"] passes none for light and "x"
        // for dark. "light=" alone passes an empty text, and texts with neither prefix are
        // ignored.
        std::optional<QString> light, dark;
        for (const QString& text : args) {
            if (text.startsWith(QLatin1String("light=")))
                light = text.mid(6);
            else if (text.startsWith(QLatin1String("dark=")))
                dark = text.mid(5);
        }
        c.setSystemThemes(light, dark);
    } else if (op == QLatin1String("setLanguage"))
        c.setLanguage(arg(args, 0));
    else if (op == QLatin1String("setBodyFont"))
        kit::waitFor(c.setBodyFont(arg(args, 0)));
    else if (op == QLatin1String("setSourceFont"))
        kit::waitFor(c.setSourceFont(arg(args, 0)));
    else if (op == QLatin1String("initFonts"))
        kit::waitFor(c.initFonts());
    else if (op == QLatin1String("downloadThemeFonts"))
        kit::waitFor(c.downloadThemeFonts());
    else
        return std::nullopt;
    return Json();
}

// Splits a script line into the operation and its arguments.
std::pair<QString, QStringList> parseLine(const QString& line)
{
    // Only the first space separates, so a path with spaces stays whole.
    const int space = line.indexOf(QLatin1Char(' '));
    const QString op = space < 0 ? line : line.left(space);
    const QString rest = space < 0 ? QString() : line.mid(space + 1);
    // A bare name has no arguments, but a name followed by a space and nothing else has one, the
    // empty text. A single text that itself begins with "[" has to be written as an array.
    if (!rest.startsWith(QLatin1Char('[')))
        return {op, rest.isEmpty() && space < 0 ? QStringList() : QStringList{rest}};
    const Json array = kit::parseJson(rest.toUtf8());
    QStringList args;
    for (const Json& value : array) {
        // Numbers, booleans and nested values are refused rather than converted.
        if (!value.is_string())
            throw ProbeError(QStringLiteral("arguments must be texts: ") + line);
        args.append(QString::fromStdString(value.get<std::string>()));
    }
    return {op, args};
}

int runCtl(QStringList args)
{
    const auto appData = takeOption(args, QStringLiteral("--appdata"));
    const auto scriptPath = takeOption(args, QStringLiteral("--script"));
    // Anything still in `args` once both options have been taken is an unknown argument and gives
    // the usage text.
    if (!appData || !scriptPath || !args.isEmpty())
        throw ProbeError(QStringLiteral("usage: velumo-probe ctl --appdata DIR --script FILE"));
    QFile scriptFile(*scriptPath);
    if (!scriptFile.open(QIODevice::ReadOnly))
        throw ProbeError(QStringLiteral("cannot read ") + *scriptPath);
    const QStringList lines = QString::fromUtf8(scriptFile.readAll()).split(QLatin1Char('\n'));

    // The two linked ends let the controller's system trash talk to the native channel within one
    // process. Messengers, channel and controller are declared in the order they depend on each
    // other, so they are destroyed in reverse and the raw pointers stay valid throughout.
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::BinaryMessenger::link(appEnd, hostEnd);
    host::NativeChannel host(&hostEnd, nullptr);
    WorkspaceController controller(AppEnv{*appData, std::make_shared<SystemTrash>(&appEnd)});
    int notifications = 0;
    int appearanceNotifications = 0;
    // Connected after construction, so signals sent while the controller is being built are not
    // counted.
    QObject::connect(&controller, &WorkspaceController::changed, [&] { ++notifications; });
    QObject::connect(&controller, &WorkspaceController::appearance, [&] { ++appearanceNotifications; });

    Script script(controller);
    for (const QString& raw : lines) {
        // Lines are split at the line feed, so a file with CRLF endings leaves a carriage return
        // that would otherwise end up in the last argument.
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        const auto [op, opArgs] = parseLine(line);
        Json out = Json::object();
        out["op"] = kit::toStd(op);
        // Has to run before the counters and the state are read, so that the output line shows the
        // effect of its own operation.
        out["answer"] = script.run(op, opArgs);
        // Reading also resets the count, so each line reports only what came since the one before.
        out["notifications"] = std::exchange(notifications, 0);
        out["appearanceNotifications"] = std::exchange(appearanceNotifications, 0);
        out["state"] = stateJson(controller);
        printLine(out);
    }
    // The script may have closed its library already. Waiting here completes the closing while the
    // controller and the channel still exist.
    if (controller.session())
        kit::waitFor(controller.closeLibrary(false));
    return 0;
}

// Ties the name `ctl` to runCtl, which nothing else here refers to.
const Registration registration([] { registerCommand(QStringLiteral("ctl"), runCtl); });

} // namespace
} // namespace velumo::probe
