#include "quickpanel/page_names.h"

#include "library/index/page_terms.h"

#include <algorithm>

namespace velumo {

PageNames::PageNames(PageMetas metas, OrphanTimes orphans)
{
    m_pages.reserve(metas.size());
    for (const auto& [id, meta] : metas) {
        if (!orphans.contains(id))
            m_pages.append({id, meta.path(), QString()});
    }
    metas = {};
    orphans = {};
    for (Page& page : m_pages)
        page.lowerTitle = pageTitle(page.path).toLower();
    // Stable: pages at one path keep the library's order.
    std::stable_sort(m_pages.begin(), m_pages.end(), [](const Page& a, const Page& b) {
        if (a.path.size() != b.path.size())
            return a.path.size() < b.path.size();
        return QString::compare(a.path, b.path) < 0;
    });
}

QList<PageNames::Page> PageNames::find(const QString& needle, int limit) const
{
    QList<Page> beginning;
    QList<Page> containing;
    for (const Page& page : m_pages) {
        const qsizetype at = page.lowerTitle.indexOf(needle);
        if (at == 0) {
            beginning.append(page);
            if (beginning.size() == limit)
                break;
        } else if (at > 0 && containing.size() < limit) {
            containing.append(page);
        }
    }
    beginning.append(containing.mid(0, limit - beginning.size()));
    return beginning;
}

} // namespace velumo
