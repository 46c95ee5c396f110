/*
 * Puts a snapshot of the workspace controller into one JSON object, reading through its getters
 * and changing nothing. Each key is written on every call, and a missing page, link report,
 * session or error becomes null, so readers can count on a fixed set of keys. Values go out in the
 * order of the statements, and describeFailure supplies the text for a stored error.
 */
#include "ctl_state.h"

#include "l10n/l.h"
#include "library/session/library_session.h"
#include "workspace/describe_failure.h"
#include "workspace/workspace_controller.h"

namespace velumo::probe {

namespace {

Json pageJson(const std::optional<PageMeta>& page)
{
    return page ? Json(kit::toStd(page->path())) : Json();
}

} // namespace

Json stateJson(const WorkspaceController& c)
{
    Json state = Json::object();
    state["folder"] = kit::toStd(c.folder());
    state["pageId"] = toJson(c.pageId());
    state["page"] = pageJson(c.page());
    // Any mode other than edit is printed as "source", so a further ViewMode value would need its
    // own case here.
    state["mode"] = c.mode() == ViewMode::edit ? "edit" : "source";
    state["query"] = kit::toStd(c.query());
    Json hits = Json::array();
    for (const SearchHit& hit : c.hits())
        hits.push_back(kit::toStd(hit.path));
    state["hits"] = std::move(hits);
    state["tag"] = toJson(c.tag());
    Json tags = Json::object();
    for (auto it = c.tagCounts().cbegin(); it != c.tagCounts().cend(); ++it)
        tags[kit::toStd(it.key())] = it.value();
    state["tagCounts"] = std::move(tags);
    state["viewId"] = toJson(c.viewId());
    state["folders"] = toJson(c.folders());
    // The copy is sorted so that equal contents print equally, whatever order the container yields
    // them in; picked and filterExpanded are handled alike.
    QStringList expanded(c.expanded().begin(), c.expanded().end());
    expanded.sort();
    state["expanded"] = toJson(expanded);
    Json colors = Json::object();
    for (auto it = c.folderColors().cbegin(); it != c.folderColors().cend(); ++it)
        colors[kit::toStd(it.key())] = kit::toStd(it.value());
    state["folderColors"] = std::move(colors);
    QStringList picked(c.picked().begin(), c.picked().end());
    picked.sort();
    state["picked"] = toJson(picked);
    state["anchorId"] = toJson(c.anchorId());
    state["orderKey"] = toJson(c.orderKey());
    state["colorFilter"] = toJson(c.colorFilter());
    QStringList filterExpanded(c.filterExpanded().begin(), c.filterExpanded().end());
    filterExpanded.sort();
    state["filterExpanded"] = toJson(filterExpanded);
    state["trashSelected"] = c.trashSelected();
    Json trash = Json::array();
    for (const TrashItem& item : c.trashItems())
        trash.push_back(kit::toStd(item.path()));
    state["trash"] = std::move(trash);
    state["trashItemId"] = toJson(c.trashItemId());
    state["revision"] = c.revision();
    state["revealSerial"] = c.revealSerial();
    // The two members of the report go out as a two-element list, so first 3 and second 1 print as
    // [3,1].
    state["linkReport"] = c.linkReport() ? Json::array({c.linkReport()->first, c.linkReport()->second}) : Json();
    state["busy"] = c.busy();
    state["indexing"] = c.indexing();
    // The session is tested before the chain of calls goes through it; with no session the root is
    // null.
    state["library"] = c.session() ? Json(kit::toStd(c.session()->library().store().root())) : Json();
    state["theme"] = kit::toStd(c.settings().theme());
    state["lightTheme"] = kit::toStd(c.settings().lightTheme());
    state["darkTheme"] = kit::toStd(c.settings().darkTheme());
    state["language"] = kit::toStd(c.settings().language());
    state["bodyFont"] = kit::toStd(c.settings().bodyFont());
    state["sourceFont"] = kit::toStd(c.settings().sourceFont());
    state["fontDownloadRunning"] = c.fontDownloadRunning();
    // The failure is worded with the English table whatever language the settings name, so the
    // same failure reads the same under each setting.
    state["error"] = c.error() ? Json(kit::toStd(describeFailure(c.error(), L::forLanguage(QStringLiteral("en"))))) : Json();
    return state;
}

} // namespace velumo::probe
