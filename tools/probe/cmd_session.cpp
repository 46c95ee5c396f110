// Commands that open a full LibrarySession (lock, index, watcher) with its index below --appdata DIR:
//   velumo-probe open ROOT --appdata DIR [--now ISO] [--timings]: waits for the first event on `changes`,
//     prints {"pages":N,"orphans":M,"errors":[{"file":NAME,"error":TEXT},…]} with the metadata files that
//     could not be read, and closes. A plain folder is made a library first, named after the folder. With
//     --timings one more line gives the milliseconds of each phase: {"index":…,"metadataRead":…,"scan":…,
//     "hashing":…,"reconcile":…,"metadataWritten":…,"firstSync":…,"close":…}.
//   velumo-probe watch ROOT --appdata DIR --seconds N: prints every `changes` event as one JSON line
//     ({"paths": […], "plan": {…}}), the first empty one included, until N seconds have passed.
//   velumo-probe hold ROOT --appdata DIR --seconds N: keeps the session open for N seconds; prints "open"
//     once it is open.

#include "probe.h"

#include "library_json.h"
#include "open_session.h"

#include <QElapsedTimer>
#include <cmath>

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
    const bool timings = takeFlag(args, QStringLiteral("--timings"));
    if (args.size() != 1)
        throw ProbeError(QStringLiteral("usage: velumo-probe open ROOT --appdata DIR [--now ISO] [--timings]"));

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
    const LibrarySession::Timings opened = session->timings();
    QElapsedTimer closing;
    closing.start();
    session.close();
    if (timings) {
        const auto ms = [](double value) { return qint64(std::llround(value)); };
        Json phases = Json::object();
        phases["index"] = ms(opened.index);
        phases["metadataRead"] = ms(opened.library.metadataRead);
        phases["scan"] = ms(opened.library.scan);
        phases["hashing"] = ms(opened.library.hashing);
        phases["reconcile"] = ms(opened.library.reconcile);
        phases["metadataWritten"] = ms(opened.library.metadataWritten);
        phases["firstSync"] = ms(opened.firstSync);
        phases["close"] = ms(double(closing.nsecsElapsed()) / 1e6);
        printLine(phases);
    }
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
