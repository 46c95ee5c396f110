#pragma once
// The backlinks of a page: the live pages whose wiki links or embeds lead to it.

#include "library/index/search_index.h"
#include "library/library.h"

#include <QCoroTask>

namespace velumo {

// The live pages of `library` with a link that a LinkResolver over the library's files resolves to `page`'s
// path, sorted by path (UTF-16 code units); the page itself never counts. The index narrows the search to
// the links whose key could name the page; the resolver decides. Runs one query. `index` and `library` must
// outlive the task; the library is read on the caller's thread before and after the query. A failing query
// fails the task.
QCoro::Task<QList<PageMeta>> backlinksOf(SearchIndex& index, const Library& library, const PageMeta& page);

} // namespace velumo
