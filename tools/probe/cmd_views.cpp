// Saved views of a library:
//   velumo-probe views ROOT: one JSON line per readable view (its JSON form), sorted by name.
//   velumo-probe view-eval ROOT --appdata DIR ID: opens the library's session (waiting for the first index
//     synchronisation), evaluates the view ID and prints the paths of its pages, in order, as one JSON array.

#include "probe.h"

#include "open_session.h"

#include "kit/async/wait_for.h"
#include "library/session/view_evaluation.h"

namespace velumo::probe {
namespace {

int listViews(const QStringList& args)
{
    if (args.size() != 1)
        throw ProbeError(QStringLiteral("usage: velumo-probe views ROOT"));
    for (const SmartView& view : ViewStore(LibraryStore::open(args.first())).readAll())
        printLine(view.toJson());
    return 0;
}

int evaluate(QStringList args)
{
    const QString appData = takeAppData(args);
    if (args.size() != 2)
        throw ProbeError(QStringLiteral("usage: velumo-probe view-eval ROOT --appdata DIR ID"));
    OpenSession session(args[0], appData);
    std::optional<SmartView> view;
    for (const SmartView& candidate : ViewStore(session->library().store()).readAll()) {
        if (candidate.id() == args[1])
            view = candidate;
    }
    if (!view)
        throw ProbeError(QStringLiteral("no readable view with the id ") + args[1]);
    QStringList paths;
    for (const PageMeta& meta : kit::waitFor(evaluateView(*view, session->library(), session->index())))
        paths << meta.path();
    printLine(toJson(paths));
    session.close();
    return 0;
}

const Registration registration([] {
    registerCommand(QStringLiteral("views"), listViews);
    registerCommand(QStringLiteral("view-eval"), evaluate);
});

} // namespace
} // namespace velumo::probe
