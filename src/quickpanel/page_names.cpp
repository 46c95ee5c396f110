/*
 * Prepares page titles once so that each search is a plain scan. The constructor drops orphaned
 * pages, locates each title inside its path and sorts the entries; find then relies on that order
 * and lower-cases nothing, so the needle must arrive in lower case. A title that is already lower
 * case is read straight from the path and takes no second string.
 */
#include "quickpanel/page_names.h"

#include <algorithm>

namespace velumo {

namespace {

// Whether toLower leaves `text` as it is, decided without a copy for ASCII text.
bool isLowerAsciiOnly(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

} // namespace

QStringView PageNames::Entry::title() const
{
    // Built from offsets on each call, since a stored view could dangle when sorting moves the
    // entries.
    return lowerTitle.isNull() ? QStringView(page.path).mid(titleStart, titleSize) : QStringView(lowerTitle);
}

PageNames::PageNames(PageMetas metas, OrphanTimes orphans)
{
    m_entries.reserve(size_t(metas.size()));
    for (const auto& [id, meta] : metas) {
        if (!orphans.contains(id))
            m_entries.push_back({{id, meta.path()}, QString()});
    }
    metas = {};
    orphans = {};
    for (Entry& entry : m_entries) {
        // The bounds of pageTitle: the file name without its extension.
        const QString& path = entry.page.path;
        entry.titleStart = int(path.lastIndexOf(QLatin1Char('/')) + 1);
        const int dot = int(path.lastIndexOf(QLatin1Char('.')));
        // "notes/Plan.md" gives start 6, dot 10 and size 4. A dot in a folder name or at the start
        // of the file name begins no extension.
        entry.titleSize = (dot > entry.titleStart ? dot : int(path.size())) - entry.titleStart;
        const QStringView title = entry.title();
        if (!isLowerAsciiOnly(title)) {
            QString lower = title.toString().toLower();
            if (lower != title)
                entry.lowerTitle = std::move(lower);
        }
    }
    // Stable: pages at one path keep the library's order.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        if (a.page.path.size() != b.page.path.size())
            return a.page.path.size() < b.page.path.size();
        return QString::compare(a.page.path, b.page.path) < 0;
    });
}

QList<PageNames::Page> PageNames::find(const QString& needle, int limit) const
{
    QList<Page> beginning;
    QList<Page> containing;
    for (const Entry& entry : m_entries) {
        const qsizetype at = entry.title().indexOf(needle);
        // Expects a limit of at least 1, as the size is checked only after appending.
        if (at == 0) {
            beginning.append(entry.page);
            if (beginning.size() == limit)
                break;
        } else if (at > 0 && containing.size() < limit) {
            containing.append(entry.page);
        }
    }
    // With a limit of 5 and three beginnings, at most two containing pages follow.
    beginning.append(containing.mid(0, limit - beginning.size()));
    return beginning;
}

} // namespace velumo
