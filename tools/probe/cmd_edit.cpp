// velumo-probe edit ROOT OP JSON [--fail-trash-at N]
//   Opens the library at ROOT, runs one library editor operation with its arguments by name, prints the
//   result as one JSON line (page metadata, a path, or null), then each emitted event as one JSON line
//   ({"paths": […], "plan": {…}}), and closes. Operations and arguments:
//     createPage folder title text · createFolder parent name · writePage id|path text
//     movePage id|path target · renamePage id|path name · convertPage id|path · deletePage id|path
//     deleteFolder folder · moveFolder folder target · renameFolder folder name · restore entry (trash id)
//     emptyRecycleBin
//   --fail-trash-at N puts a fake in place of the system trash: it keeps nothing and fails with
//   "trash_failed" on its N-th call (1-based). Without it the in-process host moves items to the system trash.
// velumo-probe fn sanitizeName {"name": …}

#include "probe.h"

#include "library_json.h"

#include "host/native_channel.h"
#include "kit/async/wait_for.h"
#include "library/library_editor.h"
#include "platform/system_trash.h"

#include <QCoreApplication>

namespace velumo::probe {
namespace {

class FailingSystemTrash : public SystemTrash {
public:
    explicit FailingSystemTrash(int failAt) : SystemTrash(nullptr), m_failAt(failAt) {}
    QCoro::Task<std::optional<QString>> moveToTrash(const QString& path) const override
    {
        Q_UNUSED(path);
        if (++m_calls == m_failAt)
            throw TrashException(QStringLiteral("trash_failed"));
        co_return std::nullopt;
    }

private:
    int m_failAt;
    mutable int m_calls = 0;
};

// The page named by "id", or else by "path".
QString pageId(const Library& library, const Json& args)
{
    if (const auto id = optionalTextArg(args, "id"))
        return *id;
    const QString path = textArg(args, "path");
    const auto meta = library.pageByPath(path);
    if (!meta)
        throw ProbeError(QStringLiteral("no live page at ") + path);
    return meta->id();
}

Json run(LibraryEditor& editor, const Library& library, const QString& op, const Json& args)
{
    const auto text = [&](const char* key) { return optionalTextArg(args, key).value_or(QString()); };
    if (op == QLatin1String("createPage"))
        return editor.createPage(text("folder"), textArg(args, "title"), text("text")).toJson();
    if (op == QLatin1String("createFolder"))
        return toJson(editor.createFolder(text("parent"), textArg(args, "name")));
    if (op == QLatin1String("writePage")) {
        editor.writePage(pageId(library, args), textArg(args, "text").toUtf8());
        return Json();
    }
    if (op == QLatin1String("movePage"))
        return editor.movePage(pageId(library, args), text("target")).toJson();
    if (op == QLatin1String("renamePage"))
        return editor.renamePage(pageId(library, args), textArg(args, "name")).toJson();
    if (op == QLatin1String("convertPage"))
        return editor.convertPage(pageId(library, args)).toJson();
    if (op == QLatin1String("deletePage")) {
        kit::waitFor(editor.deletePage(pageId(library, args)));
        return Json();
    }
    if (op == QLatin1String("deleteFolder")) {
        kit::waitFor(editor.deleteFolder(text("folder")));
        return Json();
    }
    if (op == QLatin1String("moveFolder"))
        return toJson(editor.moveFolder(text("folder"), text("target")));
    if (op == QLatin1String("renameFolder"))
        return toJson(editor.renameFolder(text("folder"), textArg(args, "name")));
    if (op == QLatin1String("restore")) {
        const QString entry = textArg(args, "entry");
        for (const TrashItem& item : editor.recycleBin().items()) {
            if (item.id() == entry)
                return toJson(kit::waitFor(editor.restore(item)));
        }
        throw ProbeError(QStringLiteral("no readable trash entry ") + entry);
    }
    if (op == QLatin1String("emptyRecycleBin")) {
        kit::waitFor(editor.emptyRecycleBin());
        return Json();
    }
    throw ProbeError(QStringLiteral("unknown operation: ") + op);
}

int runEdit(QStringList args)
{
    const auto failAt = takeOption(args, QStringLiteral("--fail-trash-at"));
    if (args.size() != 3)
        throw ProbeError(QStringLiteral("usage: velumo-probe edit ROOT OP JSON [--fail-trash-at N]"));
    const Json params = kit::parseJson(args[2]);
    if (!params.is_object())
        throw ProbeError(QStringLiteral("the arguments must be a JSON object"));

    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::BinaryMessenger::link(appEnd, hostEnd);
    host::NativeChannel host(&hostEnd, nullptr);
    std::unique_ptr<SystemTrash> systemTrash;
    if (failAt)
        systemTrash = std::make_unique<FailingSystemTrash>(failAt->toInt());
    else
        systemTrash = std::make_unique<SystemTrash>(&appEnd);

    Library library = Library::open(args[0]);
    LibraryEditor editor(library, *systemTrash);
    QList<LibraryEvent> events;
    QObject::connect(&editor, &LibraryEditor::event, [&](const LibraryEvent& event) { events.append(event); });
    printLine(run(editor, library, args[1], params));
    QCoreApplication::processEvents();
    for (const LibraryEvent& event : events)
        printLine(libraryEventJson(event));
    editor.dispose();
    return 0;
}

const Registration registration([] {
    registerCommand(QStringLiteral("edit"), runEdit);
    registerFunction(QStringLiteral("sanitizeName"), [](const Json& args) { return toJson(sanitizeName(textArg(args, "name"))); });
});

} // namespace
} // namespace velumo::probe
