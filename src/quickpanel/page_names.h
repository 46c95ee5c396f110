#pragma once
// PageNames: the live pages' titles made ready for the quick panel's search by name, once per change of the
// library's pages rather than once per keystroke: each page's id, path and title in lower case (as
// QString::toLower makes it), in the order name hits are listed (shorter paths first, then by path). It does
// not change once built, so searches on other threads may share it.

#include "library/library.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <vector>

namespace velumo {

class PageNames {
public:
    struct Page {
        QString id;
        QString path;
    };

    PageNames() = default;
    // The live pages of `metas` (those not in `orphans`). Both are let go as soon as the ids and paths are
    // taken, so that a library changed meanwhile does not have to copy its records.
    PageNames(PageMetas metas, OrphanTimes orphans);

    // The first `limit` pages whose lower-case title contains `needle` (itself in lower case): those whose
    // title begins with it first, each group in the table's order. Stops at `limit` such beginnings.
    QList<Page> find(const QString& needle, int limit) const;

private:
    struct Entry {
        Page page;
        // pageTitle(path).toLower(); null when that is the title as it stands in the path.
        QString lowerTitle;
        int titleStart = 0;
        int titleSize = 0;

        QStringView title() const;
    };

    std::vector<Entry> m_entries;
};

} // namespace velumo
