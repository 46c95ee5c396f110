/*
 * Builds the JSON of a library event bottom-up: small objects for the plan's moved and orphaned
 * pages first, then the plan around them, then the event's paths beside it.
 */
#include "library_json.h"

namespace velumo::probe {

namespace {

Json metasJson(const QList<PageMeta>& metas)
{
    Json list = Json::array();
    for (const PageMeta& meta : metas)
        list.push_back(meta.toJson());
    return list;
}

} // namespace

Json libraryEventJson(const LibraryEvent& event)
{
    // Starting from an object rather than a default Json makes an event without moves print {} and
    // not null.
    Json moved = Json::object();
    for (const auto& [id, paths] : event.plan.moved)
        moved[kit::toStd(id)] = Json::array({kit::toStd(paths.first), kit::toStd(paths.second)});
    Json orphans = Json::object();
    for (const auto& [id, since] : event.plan.orphans)
        orphans[kit::toStd(id)] = kit::toStd(since.toIso());
    Json plan = Json::object();
    plan["created"] = metasJson(event.plan.created);
    plan["updated"] = metasJson(event.plan.updated);
    plan["moved"] = moved;
    plan["orphans"] = orphans;
    plan["removed"] = toJson(event.plan.removed);
    return Json::object({{"paths", toJson(event.paths)}, {"plan", plan}});
}

} // namespace velumo::probe
