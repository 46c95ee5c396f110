// velumo-probe doc ROOT --appdata DIR PATH --script FILE
//   Opens the library at ROOT, loads the page at the library-relative PATH as a source editing document on a
//   hand-driven clock, and runs the script FILE, one command a line (blank lines and lines starting with
//   "#" are skipped). After loading and after each command it prints one JSON line:
//     {"saveState":…, "problem":…, "charCount":N, "canUndo":B, "undoChange":LABEL|null, "sha256":HEX|null}
//   with the undo step's English label and the SHA-256 of the page file (null when there is none).
//   Commands:
//     type "TEXT"      types the text (a JSON string) at the caret
//     caret LINE COL   moves the caret
//     undo             undoes one step
//     wait MS          lets MS milliseconds pass (timers fire, typing pauses)
//     save             writes pending edits now
//     check            the outside-change check
//     write "TEXT"     another program writes the page file (UTF-8 of the JSON string); rescan and check
//     write-hex HEX    the same with raw bytes
//     remove           another program deletes the page file; rescan and check
//     close            disposes the document; a failed final save first prints
//                      {"recovery":PATH|null, "error":TEXT|null}, and a conflict held since the notice
//                      (the file keeps the other program's version) {"recovery":PATH|null, "conflict":true}
//   Recovery copies go to DIR/recovery.

#include "probe.h"

#include "kit/async/manual_scheduler.h"
#include "kit/async/wait_for.h"
#include "kit/crypto/sha256.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/file_read.h"
#include "l10n/l.h"
#include "library/library_editor.h"
#include "platform/system_trash.h"
#include "ui/editor/page_document.h"
#include "ui/editor/undo_labels.h"

#include <QFile>

namespace velumo::probe {
namespace {

struct Session {
    Library& library;
    PageDocument& doc;
    kit::ManualScheduler& scheduler;
    QString file;
};

Json stateJson(const Session& s)
{
    Json state = Json::object();
    state["saveState"] = kit::toStd(saveStateName(s.doc.saveState()));
    state["problem"] = kit::toStd(docProblemName(s.doc.problem()));
    state["charCount"] = s.doc.charCount();
    state["canUndo"] = s.doc.canUndo();
    const auto change = s.doc.undoChange();
    state["undoChange"] = change ? Json(kit::toStd(describeChange(LEn(), change))) : Json();
    Json hash;
    try {
        hash = kit::toStd(kit::sha256Hex(kit::readRegularFile(s.file)));
    } catch (const std::exception&) {
        // No file to hash: null.
    }
    state["sha256"] = hash;
    return state;
}

QString jsonText(const QString& argument)
{
    const Json value = kit::parseJson(argument);
    if (!value.is_string())
        throw ProbeError(QStringLiteral("not a JSON string: ") + argument);
    return kit::fromStd(value.get<std::string>());
}

void outsideChange(Session& s, const std::function<void()>& change)
{
    change();
    s.library.refresh();
    kit::waitFor(s.doc.onLibraryChanged());
}

void run(Session& s, const QString& line)
{
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const QString command = line.left(space);
    const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
    EditorController* text = s.doc.controller();
    const auto needText = [&] {
        if (!text)
            throw ProbeError(QStringLiteral("the page has no text"));
        return text;
    };
    if (command == QLatin1String("type")) {
        needText()->insertText(jsonText(rest));
    } else if (command == QLatin1String("caret")) {
        const QStringList numbers = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (numbers.size() != 2)
            throw ProbeError(QStringLiteral("usage: caret LINE COL"));
        needText()->selectAt(numbers[0].toInt(), numbers[1].toInt(), 0);
    } else if (command == QLatin1String("undo")) {
        s.doc.undo();
    } else if (command == QLatin1String("wait")) {
        s.scheduler.advanceBy(rest.toLongLong());
    } else if (command == QLatin1String("save")) {
        s.doc.save();
    } else if (command == QLatin1String("check")) {
        kit::waitFor(s.doc.onLibraryChanged());
    } else if (command == QLatin1String("write")) {
        const QByteArray bytes = jsonText(rest).toUtf8();
        outsideChange(s, [&] { kit::writeFileAtomic(s.file, bytes); });
    } else if (command == QLatin1String("write-hex")) {
        const QByteArray bytes = QByteArray::fromHex(rest.toLatin1());
        outsideChange(s, [&] { kit::writeFileAtomic(s.file, bytes); });
    } else if (command == QLatin1String("remove")) {
        outsideChange(s, [&] { QFile::remove(s.file); });
    } else if (command == QLatin1String("close")) {
        s.doc.dispose();
    } else {
        throw ProbeError(QStringLiteral("unknown script command: ") + line);
    }
}

int runDoc(QStringList args)
{
    const auto appData = takeOption(args, QStringLiteral("--appdata"));
    const auto script = takeOption(args, QStringLiteral("--script"));
    if (args.size() != 2 || !appData || !script)
        throw ProbeError(QStringLiteral("usage: velumo-probe doc ROOT --appdata DIR PATH --script FILE"));
    const QStringList lines = QString::fromUtf8(kit::readRegularFile(*script)).split(QLatin1Char('\n'));

    Library library = Library::open(args[0]);
    SystemTrash systemTrash(nullptr);
    LibraryEditor editor(library, systemTrash);
    const auto meta = library.pageByPath(args[1]);
    if (!meta)
        throw ProbeError(QStringLiteral("no live page at ") + args[1]);

    kit::ManualScheduler scheduler;
    DocContext context;
    context.library = &library;
    context.editor = &editor;
    context.appDataDir = *appData;
    context.scheduler = &scheduler;
    PageDocument doc(context, meta->id());
    QObject::connect(&doc, &EditingDoc::finalSaveFailed, [](const QString& path, const QString& error) {
        printLine(Json{{"recovery", path.isEmpty() ? Json() : Json(kit::toStd(path))},
                       {"error", error.isEmpty() ? Json() : Json(kit::toStd(error))}});
    });
    QObject::connect(&doc, &EditingDoc::conflictSetAside, [](const QString& path) {
        printLine(Json{{"recovery", path.isEmpty() ? Json() : Json(kit::toStd(path))}, {"conflict", true}});
    });
    Session session{library, doc, scheduler, library.store().root() + QLatin1Char('/') + meta->path()};
    kit::waitFor(doc.load());
    printLine(stateJson(session));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        run(session, line);
        printLine(stateJson(session));
    }
    doc.dispose();
    editor.dispose();
    return 0;
}

const Registration registration([] { registerCommand(QStringLiteral("doc"), runDoc); });

} // namespace
} // namespace velumo::probe
