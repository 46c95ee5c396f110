// Index commands of velumo-probe. Each opens the library at ROOT as the library session does (making a plain
// folder a library first, named after the folder; starting from the snapshot and orphans its index kept),
// opens its index under the application data folder DIR, synchronises it, answers, and closes the index:
//   velumo-probe index ROOT --appdata DIR                     {"pages":N}, N the live pages
//   velumo-probe search ROOT --appdata DIR QUERY [--limit N]  one {"pageId","path","title"} line per hit, best first
//   velumo-probe tags ROOT --appdata DIR                      one {"tag","count"} line per tag
//   velumo-probe tagged ROOT --appdata DIR TAG                one page id (JSON text) per line, sorted
//   velumo-probe backlinks ROOT --appdata DIR PATH            one path (JSON text) per line, sorted

#include "probe.h"

#include "kit/async/wait_for.h"
#include "library/index/backlinks.h"
#include "library/index/page_terms.h"
#include "library/index/search_index.h"
#include "library/library.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace velumo::probe {
namespace {

// The search limit of the search field.
constexpr int kDefaultLimit = 200;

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
        if (!LibraryStore::isLibrary(root) && QFileInfo(root).isDir())
            LibraryStore::create(root, QFileInfo(QDir::cleanPath(root)).fileName());
        const LibraryStore store = LibraryStore::open(root);
        m_index = kit::waitFor(
            SearchIndex::open(SearchIndex::pathFor(*appData, store.info().libraryId(), store.root())));
        const OrphanTimes orphans = kit::waitFor(m_index->loadOrphans());
        const Snapshot snapshot = kit::waitFor(m_index->loadSnapshot());
        m_library = Library::open(store.root(), orphans, snapshot);
        kit::waitFor(m_index->sync(*m_library));
    }
    ~OpenIndex()
    {
        if (m_index)
            kit::waitFor(m_index->close());
    }
    OpenIndex(const OpenIndex&) = delete;
    OpenIndex& operator=(const OpenIndex&) = delete;

    const Library& library() const { return *m_library; }
    SearchIndex& index() const { return *m_index; }

private:
    std::shared_ptr<SearchIndex> m_index;
    std::optional<Library> m_library;
};

int indexCommand(QStringList args)
{
    const OpenIndex open(args, 0, QStringLiteral("index ROOT --appdata DIR"));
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
    const OpenIndex open(args, 1, QStringLiteral("search ROOT --appdata DIR QUERY [--limit N]"));
    for (const SearchHit& hit : kit::waitFor(open.index().search(args.first(), limit)))
        printLine(Json{{"pageId", kit::toStd(hit.pageId)}, {"path", kit::toStd(hit.path)},
                       {"title", kit::toStd(pageTitle(hit.path))}});
    return 0;
}

int tagsCommand(QStringList args)
{
    const OpenIndex open(args, 0, QStringLiteral("tags ROOT --appdata DIR"));
    const QMap<QString, int> counts = kit::waitFor(open.index().tagCounts());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        printLine(Json{{"tag", kit::toStd(it.key())}, {"count", it.value()}});
    return 0;
}

int taggedCommand(QStringList args)
{
    const OpenIndex open(args, 1, QStringLiteral("tagged ROOT --appdata DIR TAG"));
    QStringList ids = kit::waitFor(open.index().pagesWithTag(args.first())).values();
    std::sort(ids.begin(), ids.end());
    for (const QString& id : std::as_const(ids))
        printLine(toJson(id));
    return 0;
}

int backlinksCommand(QStringList args)
{
    const OpenIndex open(args, 1, QStringLiteral("backlinks ROOT --appdata DIR PATH"));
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
