#pragma once
// What the page list shows, decided from the controller without widgets: the listing mode, the listed
// pages in order, and the header's title and count. UI thread only (the controller is read, and its
// remembered page order is updated, as the list is built).

#include "domain/library_model.h"
#include "library/snapshot.h"

#include <QList>
#include <QString>

namespace velumo {

class L;
class WorkspaceController;

// Decided in this order: search (the trimmed search text is not empty), a saved view is selected, folder
// (no tag selected), tag.
enum class ListMode { search, view, folder, tag };

ListMode listModeOf(const WorkspaceController& controller);

struct Listing {
    ListMode mode = ListMode::folder;
    QList<PageMeta> pages;    // in list order
    bool showFolder = false;  // cards name their folder (every mode but folder)
};

// The time a list sorts by and a card shows: the snapshot's modification time of the page file, else the
// metadata's.
Timestamp pageTime(const Snapshot& files, const PageMeta& page);

// The listed pages of the open library (none without one): the search hits in hit order; the saved
// view's pages in its order; the live pages directly in the selected folder, or the pages of the selected
// tag, both through the controller's remembered order (newest first when a list is first shown). Pages
// that are gone or orphaned are left out.
Listing listPages(WorkspaceController& controller);

struct ListHeader {
    QString title;
    QString count;
    QString shortCount; // the count alone, shown where the count with its order does not fit
};

// The header: "Search" / the view's name / the folder's name (the library's name for the root) / "#tag",
// and "N results" (search, view) or "N pages · by date modified" (folder, tag), short "N pages".
ListHeader listHeader(const WorkspaceController& controller, ListMode mode, qsizetype count, const L& texts);

} // namespace velumo
