// `velumo-probe open ROOT [--now ISO]`: opens a library like Library::open (making a plain folder a library
// first, named after the folder, as opening a library does), writes what reconciliation decided, and prints
// {"pages":N,"orphans":M,"errors":[{"file":NAME,"error":TEXT},…]} with the metadata files that could not be read.

#include "probe.h"

#include "library/library.h"

#include <QDir>
#include <QFileInfo>

namespace velumo::probe {
namespace {

int openLibrary(QStringList args)
{
    Clock clock;
    if (const auto now = takeOption(args, QStringLiteral("--now"))) {
        const auto time = Timestamp::parseIso(*now);
        if (!time)
            throw ProbeError(QStringLiteral("--now is not a time: ") + *now);
        clock = [time = *time] { return time; };
    }
    if (args.size() != 1)
        throw ProbeError(QStringLiteral("usage: velumo-probe open ROOT [--now ISO]"));
    const QString root = args.first();
    if (!LibraryStore::isLibrary(root) && QFileInfo(root).isDir())
        LibraryStore::create(root, QFileInfo(QDir::cleanPath(root)).fileName());

    const Library library = Library::open(root, {}, {}, clock);
    int pages = 0;
    for (auto it = library.pages().begin(); it != library.pages().end(); ++it)
        ++pages;
    Json errors = Json::array();
    for (auto it = library.metaErrors().cbegin(); it != library.metaErrors().cend(); ++it)
        errors.push_back(Json{{"file", kit::toStd(it.key())}, {"error", kit::toStd(it.value())}});
    Json result = Json::object();
    result["pages"] = pages;
    result["orphans"] = library.orphans().size();
    result["errors"] = std::move(errors);
    printLine(result);
    return 0;
}

const Registration registration([] { registerCommand(QStringLiteral("open"), openLibrary); });

} // namespace
} // namespace velumo::probe
