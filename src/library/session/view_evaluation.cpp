/*
 * Copies the library's page list once and shrinks the copy criterion by criterion, so each step
 * looks only at the pages the earlier ones left. Text and tag criteria become sets of page ids
 * asked from the index; formats, folders and times are decided in memory. The survivors are paired
 * with a sort key, sorted stably and returned as plain metadata. The coroutine may suspend at each
 * index query, so what it carries across the waits is its own copy, not an iteration over the
 * library.
 */
#include "library/session/view_evaluation.h"

#include "domain/name_order.h"
#include "kit/text/text.h"
#include "library/index/search_index.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace velumo {

namespace {

// 24 × 3600 × 1,000,000, as timestamps are compared in microseconds.
constexpr qint64 kMicrosPerDay = 86'400'000'000;
constexpr int kSearchLimit = 100'000;

// Survivors keep their relative order, which later decides between pages with equal sort keys.
template <typename Keep>
void narrow(QList<PageMeta>& pages, Keep keep)
{
    pages.erase(std::remove_if(pages.begin(), pages.end(), [&](const PageMeta& meta) { return !keep(meta); }),
                pages.end());
}

// now - days × 24 h, saturating: a huge day count keeps every page instead of overflowing.
qint64 cutOff(Timestamp now, qint64 days)
{
    // 106,751,991 days still fit in 64 bits of microseconds; one day more overflows and gives the
    // lowest value, which every page time reaches. A negative count that overflows gives the
    // highest.
    qint64 span = 0;
    qint64 result = 0;
    if (__builtin_mul_overflow(days, kMicrosPerDay, &span))
        return days > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    if (__builtin_sub_overflow(now.micros(), span, &result))
        return span > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return result;
}

bool matchesFormat(const QStringList& formats, const PageFormat& format)
{
    // A wanted "code" stands for every "code:…" id; the colon keeps out ids that merely begin with
    // those letters.
    const QString id = format.id();
    return std::any_of(formats.begin(), formats.end(), [&](const QString& wanted) {
        return wanted == id || (wanted == QLatin1String("code") && id.startsWith(QLatin1String("code:")));
    });
}

// The file name without its last extension.
QString baseName(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts the name, not an extension: "a.b.md" gives "a.b", ".md" stays
    // whole.
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

QCoro::Task<QList<PageMeta>> evaluateView(SmartView view, const Library& library, SearchIndex& index, Clock clock)
{
    // `view` is a by-value parameter and lives in the coroutine frame, so this reference survives
    // the waits.
    const ViewQuery& query = view.query();
    QList<PageMeta> pages;
    for (const PageMeta& meta : library.pages())
        pages << meta;

    // Text of nothing but white space is no criterion; otherwise it goes to the index untrimmed.
    if (!kit::trimJs(query.text).isEmpty()) {
        auto searching = index.search(query.text, kSearchLimit);
        const QList<SearchHit> hits = co_await std::move(searching);
        QSet<QString> ids;
        for (const SearchHit& hit : hits)
            ids.insert(hit.pageId);
        narrow(pages, [&](const PageMeta& meta) { return ids.contains(meta.id()); });
    }
    // Narrowing once per tag intersects the sets: pages {1,2} for one tag and {2,3} for the next
    // leave page 2.
    for (const QString& tag : query.tagsAll) {
        auto asking = index.pagesWithTag(tag);
        const QSet<QString> ids = co_await std::move(asking);
        narrow(pages, [&](const PageMeta& meta) { return ids.contains(meta.id()); });
    }
    // Without this guard an empty list would give an empty union and drop every page.
    if (!query.tagsAny.isEmpty()) {
        QSet<QString> ids;
        for (const QString& tag : query.tagsAny) {
            auto asking = index.pagesWithTag(tag);
            const QSet<QString> tagged = co_await std::move(asking);
            ids.unite(tagged);
        }
        narrow(pages, [&](const PageMeta& meta) { return ids.contains(meta.id()); });
    }
    if (!query.formats.isEmpty())
        narrow(pages, [&](const PageMeta& meta) { return matchesFormat(query.formats, meta.format()); });
    if (!query.folders.isEmpty()) {
        narrow(pages, [&](const PageMeta& meta) {
            return std::any_of(query.folders.begin(), query.folders.end(), [&](const QString& folder) {
                // The added slash lets "work" match "work/a.md" and "work/x/b.md" but not
                // "workshop/a.md".
                return meta.path().startsWith(folder + QLatin1Char('/'));
            });
        });
    }

    // The library as it is now, after the waits: a page's time is its file's, else its metadata's.
    const Snapshot files = library.files();
    const auto modified = [&](const PageMeta& meta) {
        const FileEntry* file = files.find(meta.path());
        return file ? file->modified : meta.modifiedAt();
    };
    if (query.modifiedWithinDays) {
        const qint64 since = cutOff(clock ? clock() : Timestamp::now(), *query.modifiedWithinDays);
        narrow(pages, [&](const PageMeta& meta) { return modified(meta).micros() >= since; });
    }

    // The key is computed once per page instead of in every comparison; only the field the chosen
    // order needs is filled.
    struct Keyed {
        PageMeta meta;
        QString name;
        Timestamp time;
    };
    QList<Keyed> keyed;
    keyed.reserve(pages.size());
    for (const PageMeta& meta : pages) {
        switch (view.sortBy()) {
        case ViewSortBy::name: keyed.append({meta, baseName(meta.path()), {}}); break;
        case ViewSortBy::modifiedAt: keyed.append({meta, {}, modified(meta)}); break;
        case ViewSortBy::createdAt: keyed.append({meta, {}, meta.createdAt()}); break;
        }
    }
    const bool byName = view.sortBy() == ViewSortBy::name;
    const auto less = [byName](const Keyed& a, const Keyed& b) {
        return byName ? compareNames(a.name, b.name) < 0 : a.time < b.time;
    };
    // Swapping the arguments, rather than reversing the sorted list, keeps equal keys in library
    // order here too: A(5), B(5), C(9) becomes C, A, B.
    if (view.descending())
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) { return less(b, a); });
    else
        std::stable_sort(keyed.begin(), keyed.end(), less);

    QList<PageMeta> result;
    result.reserve(keyed.size());
    for (const Keyed& entry : keyed)
        result << entry.meta;
    co_return result;
}

} // namespace velumo
