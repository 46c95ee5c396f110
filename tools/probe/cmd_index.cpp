// Index commands of velumo-probe. Each opens a library session on ROOT (making a plain folder a library first,
// named after the folder) with its index under the application data folder DIR, waits for its first
// synchronisation, answers, and closes the session:
//   velumo-probe index ROOT --appdata DIR                     {"pages":N}, N the live pages
//   velumo-probe search ROOT --appdata DIR QUERY [--limit N]  one {"pageId","path","title"} line per hit, best first
//   velumo-probe tags ROOT --appdata DIR                      one {"tag","count"} line per tag
//   velumo-probe tagged ROOT --appdata DIR TAG                one page id (JSON text) per line, sorted
//   velumo-probe backlinks ROOT --appdata DIR PATH            one path (JSON text) per line, sorted

#include "open_session.h"
#include "probe.h"

#include "kit/async/wait_for.h"
#include "library/index/backlinks.h"
#include "library/index/page_terms.h"
#include "library/index/search_index.h"
#include "library/library.h"

#include <algorithm>

namespace velumo::probe {
namespace {

// The search limit of the search field.
constexpr int kDefaultLimit = 200;

// A library session for one index command.
class OpenIndex {
public:
    // Takes ROOT and --appdata DIR out of `args` and leaves the command's own arguments, which must be
    // `operands` many.
    OpenIndex(QStringList& args, int operands, const QString& usage)
    {
        const auto appData = takeOption(args, QStringLiteral("--appdata"));
        if (!appData || args.size() != operands + 1)
            throw ProbeError(QStringLiteral("usage: velumo-probe ") + usage);
        const QString root = args.takeFirst();
        m_session.emplace(root, *appData);
    }

    const Library& library() { return (**m_session).library(); }
    SearchIndex& index() { return (**m_session).index(); }

private:
    std::optional<OpenSession> m_session;
};

int indexCommand(QStringList args)
{
    OpenIndex open(args, 0, QStringLiteral("index ROOT --appdata DIR"));
    int pages = 0;
    for (auto it = open.library().pages().begin(); it != open.library().pages().end(); ++it)
        ++pages;
    printLine(Json{{"pages", pages}});
    return 0;
}

int searchCommand(QStringList args)
{
    int limit = kDefaultLimit;
    if (const auto text = takeOption(args, QStringLiteral("--limit"))) {
        bool ok = false;
        limit = text->toInt(&ok);
        if (!ok || limit < 0)
            throw ProbeError(QStringLiteral("--limit is not a count: ") + *text);
    }
    OpenIndex open(args, 1, QStringLiteral("search ROOT --appdata DIR QUERY [--limit N]"));
    for (const SearchHit& hit : kit::waitFor(open.index().search(args.first(), limit)))
        printLine(Json{{"pageId", kit::toStd(hit.pageId)}, {"path", kit::toStd(hit.path)},
                       {"title", kit::toStd(pageTitle(hit.path))}});
    return 0;
}

int tagsCommand(QStringList args)
{
    OpenIndex open(args, 0, QStringLiteral("tags ROOT --appdata DIR"));
    const QMap<QString, int> counts = kit::waitFor(open.index().tagCounts());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        printLine(Json{{"tag", kit::toStd(it.key())}, {"count", it.value()}});
    return 0;
}

int taggedCommand(QStringList args)
{
    OpenIndex open(args, 1, QStringLiteral("tagged ROOT --appdata DIR TAG"));
    QStringList ids = kit::waitFor(open.index().pagesWithTag(args.first())).values();
    std::sort(ids.begin(), ids.end());
    for (const QString& id : std::as_const(ids))
        printLine(toJson(id));
    return 0;
}

int backlinksCommand(QStringList args)
{
    OpenIndex open(args, 1, QStringLiteral("backlinks ROOT --appdata DIR PATH"));
    const std::optional<PageMeta> page = open.library().pageByPath(args.first());
    if (!page)
        throw ProbeError(QStringLiteral("no page at ") + args.first());
    for (const PageMeta& source : kit::waitFor(backlinksOf(open.index(), open.library(), *page)))
        printLine(toJson(source.path()));
    return 0;
}

const Registration registration([] {
    registerCommand(QStringLiteral("index"), indexCommand);
    registerCommand(QStringLiteral("search"), searchCommand);
    registerCommand(QStringLiteral("tags"), tagsCommand);
    registerCommand(QStringLiteral("tagged"), taggedCommand);
    registerCommand(QStringLiteral("backlinks"), backlinksCommand);
});

} // namespace
} // namespace velumo::probe
