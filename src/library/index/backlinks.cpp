#include "library/index/backlinks.h"

#include "library/index/index_text.h"
#include "markdown/links.h"

#include <algorithm>

namespace velumo {

namespace {

// The path without the extension of its last segment (a leading dot does not start one).
QString withoutExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? path.left(dot) : path;
}

} // namespace

QCoro::Task<QList<PageMeta>> backlinksOf(SearchIndex& index, const Library& library, const PageMeta& page)
{
    // Copied before the first suspension: the caller's page may be gone by the time the query answers.
    const QString pageId = page.id();
    const QString path = page.path();
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QSet<QString> keys = {linkKey(path), linkKey(withoutExtension(path)), linkKey(name),
                                linkKey(withoutExtension(name))};
    const LinkResolver resolver(library.files().keys());

    const QCoro::Task<QList<LinkCandidate>> query = index.linkCandidates(keys);
    const QList<LinkCandidate> candidates = co_await query;
    QStringList sources;
    QSet<QString> taken;
    for (const LinkCandidate& candidate : candidates) {
        if (candidate.pageId == pageId || taken.contains(candidate.pageId))
            continue;
        if (resolver.resolve(candidate.target) == path) {
            sources.append(candidate.pageId);
            taken.insert(candidate.pageId);
        }
    }

    QList<PageMeta> pages;
    for (const QString& id : std::as_const(sources)) {
        if (const std::optional<PageMeta> meta = library.pageById(id))
            pages.append(*meta);
    }
    std::sort(pages.begin(), pages.end(), [](const PageMeta& a, const PageMeta& b) { return a.path() < b.path(); });
    co_return pages;
}

} // namespace velumo
