#pragma once
// One result of a full-text search of the index.

#include <QString>

namespace velumo {

struct SearchHit {
    QString pageId;
    QString path; // library-relative, as stored in the index

    bool operator==(const SearchHit&) const = default;
    QString toString() const { return QStringLiteral("SearchHit(") + path + QLatin1Char(')'); }
};

// One page_links row: the page that holds the link and the target as written.
struct LinkCandidate {
    QString pageId;
    QString target;

    bool operator==(const LinkCandidate&) const = default;
};

} // namespace velumo
