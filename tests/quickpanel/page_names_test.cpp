/*
 * Checks the name table behind the quick panel against a plain filter-and-sort over the same
 * pages. One set of page metas and orphan times feeds both sides, and the ids they return are
 * compared in order for several needles and limits. The expected lists come from the reference
 * search, so a change to the ranking has to be made there as well.
 */
#include "quickpanel/page_names.h"

#include "library/index/page_terms.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velumo;

namespace {

PageMeta pageAt(const QString& id, const QString& path)
{
    return PageMeta(id, path, PageFormat::markdown(), false, {}, QStringLiteral("sha256:00"), Timestamp(), Timestamp());
}

// The plain search the table stands for: every live page whose lower-case title contains the needle, those
// beginning with it first, then shorter paths, then by path; the first `limit`.
QStringList plainFind(const PageMetas& metas, const OrphanTimes& orphans, const QString& needle, int limit)
{
    struct Named {
        QString id;
        QString path;
        bool prefix;
    };
    QList<Named> named;
    for (const auto& [id, meta] : metas) {
        const QString lower = pageTitle(meta.path()).toLower();
        if (!orphans.contains(id) && lower.contains(needle))
            named.append({id, meta.path(), lower.startsWith(needle)});
    }
    // Two equal paths compare as neither less, so the stable sort leaves them in the order in
    // which the metas were walked. Without that the two pages at a/Plan.md could swap, and the
    // comparison of ids would fail.
    std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        if (a.prefix != b.prefix)
            return a.prefix;
        if (a.path.size() != b.path.size())
            return a.path.size() < b.path.size();
        return QString::compare(a.path, b.path) < 0;
    });
    QStringList ids;
    for (const Named& entry : named.mid(0, limit))
        ids << entry.id;
    return ids;
}

QStringList idsOf(const QList<PageNames::Page>& pages)
{
    QStringList ids;
    for (const PageNames::Page& page : pages)
        ids << page.id;
    return ids;
}

} // namespace

TEST(PageNames, FindListsWhatFilteringAndSortingEveryLivePageLists)
{
    const QStringList titles = {QStringLiteral("Plan"), QStringLiteral("plan b"), QStringLiteral("My Plan"),
                                QStringLiteral("Planet"), QStringLiteral("\u00C4plan"), QStringLiteral("\u212Aelvin PLAN"),
                                QStringLiteral("\u65E5\u8A18 plan"), QStringLiteral("notes"), QStringLiteral(".plan")};
    const QStringList folders = {QString(), QStringLiteral("a/"), QStringLiteral("plan/"), QStringLiteral("a.b/"),
                                 QStringLiteral("\u6587\u4EF6/")};
    const QStringList extensions = {QStringLiteral(".md"), QStringLiteral(".txt"), QString()};
    PageMetas metas;
    OrphanTimes orphans;
    // Inserted out of path order, some pages orphaned, one path held twice.
    int n = 0;
    // Five folders times nine titles give n from 0 to 44. Nine is a multiple of the three
    // extensions, so a title has the same one in every folder: "Plan" comes at n = 8, 17 and so
    // on, without an extension, which leaves a/Plan.md free for the two pages added below.
    for (const QString& folder : folders) {
        for (int t = int(titles.size()) - 1; t >= 0; --t) {
            const QString id = QStringLiteral("id%1").arg(n, 3, 10, QLatin1Char('0'));
            metas.insert(id, pageAt(id, folder + titles[t] + extensions[n % extensions.size()]));
            if (n % 7 == 3)
                orphans.insert(id, Timestamp());
            ++n;
        }
    }
    metas.insert(QStringLiteral("twin"), pageAt(QStringLiteral("twin"), QStringLiteral("a/Plan.md")));
    metas.insert(QStringLiteral("id000b"), pageAt(QStringLiteral("id000b"), QStringLiteral("a/Plan.md")));

    const PageNames names(metas, orphans);
    // The needles are in lower case already. "kel" meets the title that starts with the Kelvin
    // sign, which lower-cases to a plain k.
    const char* needles[] = {"plan", "pl", "an", "a", "kel", "\u00E4", "\u8A18 p", "planet", ".", "md", "notes", "zzz"};
    for (const char* needle : needles) {
        // 100 is above the 47 pages, so that round compares the whole ranking; the smaller limits
        // check the cut.
        for (const int limit : {1, 3, 8, 100}) {
            const QString lower = QString::fromUtf8(needle);
            EXPECT_EQ(idsOf(names.find(lower, limit)), plainFind(metas, orphans, lower, limit)) << needle << " " << limit;
        }
    }
}
