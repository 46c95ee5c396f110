/*
 * Turns the controller's state into the pages to show and the words above them. listPages settles
 * the mode first; search hits and view pages keep the order they arrive in, while folder and tag
 * ids go through the controller's orderedIds with pageTime as their time. listHeader takes a mode
 * and a count, which should come from the same listing so that title and cards agree.
 */
#include "ui/workspace_window/page_listing.h"

#include "kit/text/text.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "workspace/workspace_controller.h"

#include <algorithm>
#include <vector>

namespace velumo {

ListMode listModeOf(const WorkspaceController& controller)
{
    if (!kit::trimJs(controller.query()).isEmpty())
        return ListMode::search;
    if (controller.view())
        return ListMode::view;
    return controller.tag() ? ListMode::tag : ListMode::folder;
}

Timestamp pageTime(const Snapshot& files, const PageMeta& page)
{
    const FileEntry* entry = files.find(page.path());
    return entry ? entry->modified : page.modifiedAt();
}

Listing listPages(WorkspaceController& controller)
{
    Listing listing;
    listing.mode = listModeOf(controller);
    listing.showFolder = listing.mode != ListMode::folder;
    LibrarySession* session = controller.session();
    // Without a session the listing still carries its mode and folder flag, just no pages.
    if (!session)
        return listing;
    const Library& library = session->library();
    // An id the library does not resolve is skipped, so the listing can be shorter than the hits
    // or ids it is built from.
    const auto listable = [&](const QString& id) {
        if (std::optional<PageMeta> page = library.pageById(id))
            listing.pages.append(std::move(*page));
    };

    switch (listing.mode) {
    case ListMode::search:
        for (const SearchHit& hit : controller.hits())
            listable(hit.pageId);
        return listing;
    case ListMode::view:
        for (const QString& id : controller.viewPageIds())
            listable(id);
        return listing;
    case ListMode::folder:
    case ListMode::tag:
        break;
    }

    // The live pages in the library's order, so that pages of the same time keep a stable order.
    const PageMetas& metas = library.metas();
    QStringList ids;
    QString key;
    if (listing.mode == ListMode::folder) {
        key = controller.folder();
        ids = library.pagesByFolder().value(key);
    } else {
        // The prefix keeps a tag's order key apart from a folder's: tag "work" gives "#work",
        // folder "work" gives "work". Dereferencing the tag relies on listModeOf, which answers
        // tag only when one is set.
        key = QLatin1Char('#') + *controller.tag();
        // The live tagged pages put in the library's order by their places, not by walking every page.
        std::vector<std::pair<qsizetype, const QString*>> tagged;
        for (const QString& id : controller.tagPageIds()) {
            if (library.pageById(id))
                tagged.emplace_back(metas.placeOf(id), &id);
        }
        std::sort(tagged.begin(), tagged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ids.reserve(qsizetype(tagged.size()));
        for (const auto& [place, id] : tagged)
            ids.append(*id);
    }
    const Snapshot files = library.files();
    // The callback dereferences what metas.find returns, so each id handed over needs a record in
    // metas.
    const QStringList& order =
        controller.orderedIds(key, ids, [&](const QString& id) { return pageTime(files, *metas.find(id)); });
    listing.pages.reserve(order.size());
    for (const QString& id : order)
        listing.pages.append(*metas.find(id));
    return listing;
}

ListHeader listHeader(const WorkspaceController& controller, ListMode mode, qsizetype count, const L& texts)
{
    switch (mode) {
    case ListMode::search:
        return {texts.search(), texts.resultCount(count), texts.resultCount(count)};
    case ListMode::view:
        return {controller.view() ? controller.view()->name() : QString(), texts.resultCount(count), texts.resultCount(count)};
    case ListMode::folder: {
        const QString& folder = controller.folder();
        // "a/b" has its last slash at 1, so the title starts at 2 and is "b". Without a slash
        // lastIndexOf gives -1, the start becomes 0 and the whole name is kept.
        QString title = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
        if (folder.isEmpty() && controller.session())
            title = controller.session()->library().store().info().name();
        return {title, texts.pageCount(count) + texts.byDateModified(), texts.pageCount(count)};
    }
    case ListMode::tag:
        return {QLatin1Char('#') + controller.tag().value_or(QString()), texts.pageCount(count) + texts.byDateModified(),
                texts.pageCount(count)};
    }
    return {};
}

} // namespace velumo
