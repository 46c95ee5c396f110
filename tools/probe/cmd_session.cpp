// Commands that open a full LibrarySession (lock, index, watcher) with its index below --appdata DIR:
//   velumo-probe open ROOT --appdata DIR [--now ISO]: waits for the first event on `changes`, prints
//     {"pages":N,"orphans":M,"errors":[{"file":NAME,"error":TEXT},…]} with the metadata files that could not
//     be read, and closes. A plain folder is made a library first, named after the folder.
//   velumo-probe watch ROOT --appdata DIR --seconds N: prints every `changes` event as one JSON line
//     ({"paths": […], "plan": {…}}), the first empty one included, until N seconds have passed.
//   velumo-probe hold ROOT --appdata DIR --seconds N: keeps the session open for N seconds; prints "open"
//     once it is open.

#include "probe.h"

#include "library_json.h"
#include "open_session.h"

namespace velumo::probe {
namespace {

double takeSeconds(QStringList& args)
{
    const auto text = takeOption(args, QStringLiteral("--seconds"));
    bool ok = false;
    const double seconds = text ? text->toDouble(&ok) : 0;
    if (!ok || seconds < 0)
        throw ProbeError(QStringLiteral("--seconds N is required"));
    return seconds;
}

int openLibrary(QStringList args)
{
    const QString appData = takeAppData(args);
    Clock clock;
    if (const auto now = takeOption(args, QStringLiteral("--now"))) {
        const auto time = Timestamp::parseIso(*now);
        if (!time)
            throw ProbeError(QStringLiteral("--now is not a time: ") + *now);
        clock = [time = *time] { return time; };
    }
    if (args.size() != 1)
        throw ProbeError(QStringLiteral("usage: velumo-probe open ROOT --appdata DIR [--now ISO]"));

    OpenSession session(args.first(), appData, clock);
    const Library& library = session->library();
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
    session.close();
    return 0;
}

int watchLibrary(QStringList args)
{
    const QString appData = takeAppData(args);
    const double seconds = takeSeconds(args);
    if (args.size() != 1)
        throw ProbeError(QStringLiteral("usage: velumo-probe watch ROOT --appdata DIR --seconds N"));
    OpenSession session(args.first(), appData, {}, [](const LibraryEvent& event) { printLine(libraryEventJson(event)); });
    runFor(seconds);
    session.close();
    return 0;
}

int holdLibrary(QStringList args)
{
    const QString appData = takeAppData(args);
    const double seconds = takeSeconds(args);
    if (args.size() != 1)
        throw ProbeError(QStringLiteral("usage: velumo-probe hold ROOT --appdata DIR --seconds N"));
    OpenSession session(args.first(), appData);
    printLine(Json("open"));
    runFor(seconds);
    session.close();
    return 0;
}

const Registration registration([] {
    registerCommand(QStringLiteral("open"), openLibrary);
    registerCommand(QStringLiteral("watch"), watchLibrary);
    registerCommand(QStringLiteral("hold"), holdLibrary);
});

} // namespace
} // namespace velumo::probe
