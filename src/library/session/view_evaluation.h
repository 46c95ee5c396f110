#pragma once
// The pages of a saved view: the library's live pages narrowed by each criterion of the view's query in
// turn (full-text search, every tag of tagsAll, one tag of tagsAny, formats, folders, recent modification)
// and sorted by the view's key.
//
// Runs on the UI thread and waits for the index queries on the database worker; the library may change
// between those waits, and the modification times are read after the last of them. Failures of the index
// queries pass on.

#include "library/library.h"
#include "library/views.h"

#include <QCoroTask>

namespace velumo {

class SearchIndex;

// `library` and `index` must outlive the task. `clock` gives the current time for modifiedWithinDays.
QCoro::Task<QList<PageMeta>> evaluateView(SmartView view, const Library& library, SearchIndex& index, Clock clock = {});

} // namespace velumo
