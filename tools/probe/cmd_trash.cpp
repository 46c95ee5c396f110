// velumo-probe trash ROOT     one JSON line per readable entry of the library's trash, newest first:
//                             id, path, folder, deletedAt and the pages of a trashed folder

#include "probe.h"

#include "library/library_store.h"
#include "library/library_trash.h"

namespace velumo::probe {
namespace {

int runTrash(const QStringList& args)
{
    if (args.size() != 1)
        throw ProbeError(QStringLiteral("usage: velumo-probe trash ROOT"));
    const LibraryStore store = LibraryStore::open(args[0]);
    for (const TrashItem& item : LibraryTrash(store.root()).items()) {
        Json line = Json::object();
        line["id"] = toJson(item.id());
        line["path"] = toJson(item.path());
        line["folder"] = item.folder();
        line["deletedAt"] = toJson(item.deletedAt().toIso());
        line["pages"] = toJson(item.pages());
        printLine(line);
    }
    return 0;
}

const Registration registration([] { registerCommand(QStringLiteral("trash"), runTrash); });

} // namespace
} // namespace velumo::probe
