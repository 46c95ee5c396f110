/*
 * Converts saved views between SmartView objects and JSON, and lists, writes and deletes their
 * files in the metadata folder. Reading is lenient: an optional member that is absent or of the
 * wrong type takes its default, and only a bad id or name makes SmartView::fromJson throw, in
 * which case readAll skips the file. Members the parsers do not use travel in the extra objects,
 * from which both toJson methods start. Writing and deleting pass checkWritable before touching
 * the disk.
 */
#include "library/views.h"

#include "domain/ids.h"
#include "domain/name_order.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace velumo {

using kit::Json;
using kit::fromStd;
using kit::toStd;

namespace {

// Elements that are not strings are dropped one by one, so ["a", 3, "b"] gives "a" and "b"; a
// missing member or one that is not an array gives an empty list.
QStringList stringElements(const Json& object, const char* key)
{
    QStringList result;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return result;
    for (const Json& item : *it) {
        if (item.is_string())
            result << fromStd(item.get<std::string>());
    }
    return result;
}

Json stringArray(const QStringList& texts)
{
    Json array = Json::array();
    for (const QString& text : texts)
        array.push_back(toStd(text));
    return array;
}

// The list must name every member the caller parses itself. One left out would stay in extra as
// well, and toJson, which omits empty fields, would write its old value back after the field was
// cleared.
Json extraMembers(const Json& object, std::initializer_list<const char*> known)
{
    Json extra = Json::object();
    for (const auto& [key, value] : object.items()) {
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            extra[key] = value;
    }
    return extra;
}

} // namespace

// These texts are stored in view files and matched again by SmartView::fromJson, so a changed text
// would make views saved with the old one fall back to modifiedAt.
QString viewSortByName(ViewSortBy sortBy)
{
    switch (sortBy) {
    case ViewSortBy::name: return QStringLiteral("name");
    case ViewSortBy::createdAt: return QStringLiteral("createdAt");
    case ViewSortBy::modifiedAt: break;
    }
    return QStringLiteral("modifiedAt");
}

// A day count above the signed 64-bit range is capped at INT64_MAX, because a plain cast would
// make it negative.
ViewQuery ViewQuery::fromJson(const Json& object)
{
    ViewQuery query;
    if (const auto text = object.find("text"); text != object.end() && text->is_string())
        query.text = fromStd(text->get<std::string>());
    query.tagsAll = stringElements(object, "tagsAll");
    query.tagsAny = stringElements(object, "tagsAny");
    query.formats = stringElements(object, "formats");
    if (const auto folder = object.find("folder"); folder != object.end() && folder->is_string()) {
        const QString path = fromStd(folder->get<std::string>());
        if (!path.isEmpty())
            query.folders << path;
    }
    // Both spellings are merged without duplicates: folder "a" with folders ["a", "b"] gives a, b.
    for (const QString& path : stringElements(object, "folders")) {
        if (!path.isEmpty() && !query.folders.contains(path))
            query.folders << path;
    }
    // Only a JSON integer counts: 7.0 or 7e0 is no day count.
    if (const auto days = object.find("modifiedWithinDays"); days != object.end() && days->is_number_integer())
        query.modifiedWithinDays = days->is_number_unsigned()
                                       ? static_cast<qint64>(std::min<quint64>(days->get<quint64>(), INT64_MAX))
                                       : days->get<qint64>();
    query.extra = extraMembers(object, {"text", "tagsAll", "tagsAny", "formats", "folder", "folders", "modifiedWithinDays"});
    return query;
}

Json ViewQuery::toJson() const
{
    // The extra member is public and could hold something other than an object, which could not
    // take the named members set below.
    Json object = extra.is_object() ? extra : Json::object();
    if (!text.isEmpty())
        object["text"] = toStd(text);
    if (!tagsAll.isEmpty())
        object["tagsAll"] = stringArray(tagsAll);
    if (!tagsAny.isEmpty())
        object["tagsAny"] = stringArray(tagsAny);
    if (!formats.isEmpty())
        object["formats"] = stringArray(formats);
    // A single path is written as "folder" and several as "folders"; fromJson reads either.
    if (folders.size() == 1)
        object["folder"] = toStd(folders.first());
    else if (folders.size() > 1)
        object["folders"] = stringArray(folders);
    // Tests presence, not value, so a count of 0 is written too.
    if (modifiedWithinDays)
        object["modifiedWithinDays"] = *modifiedWithinDays;
    return object;
}

SmartView::SmartView(QString id, QString name, ViewQuery query, ViewSortBy sortBy, bool descending, Json extra)
    : m_id(std::move(id)), m_name(std::move(name)), m_query(std::move(query)), m_sortBy(sortBy),
      m_descending(descending), m_extra(std::move(extra))
{
}

SmartView SmartView::fromJson(const Json& object)
{
    const auto id = object.find("id");
    const auto name = object.find("name");
    // The order matters: each iterator is dereferenced only once it is known to point at a member.
    // The id must be valid because it becomes the file name; an empty name is accepted.
    if (id == object.end() || !id->is_string() || !isValidId(fromStd(id->get<std::string>())) || name == object.end()
        || !name->is_string())
        throw FormatError(&L::msgViewLacksIdOrName);

    // These defaults match those of create and stay in force for an unknown "by" text or any
    // "order" other than "asc".
    ViewSortBy sortBy = ViewSortBy::modifiedAt;
    bool descending = true;
    if (const auto sort = object.find("sort"); sort != object.end() && sort->is_object()) {
        if (const auto by = sort->find("by"); by != sort->end() && by->is_string()) {
            for (const ViewSortBy candidate : {ViewSortBy::name, ViewSortBy::modifiedAt, ViewSortBy::createdAt}) {
                if (fromStd(by->get<std::string>()) == viewSortByName(candidate))
                    sortBy = candidate;
            }
        }
        if (const auto order = sort->find("order"); order != sort->end() && *order == "asc")
            descending = false;
    }
    const auto query = object.find("query");
    return SmartView(fromStd(id->get<std::string>()), fromStd(name->get<std::string>()),
                     ViewQuery::fromJson(query != object.end() && query->is_object() ? *query : Json::object()),
                     sortBy, descending, extraMembers(object, {"id", "name", "query", "sort"}));
}

Json SmartView::toJson() const
{
    Json object = m_extra.is_object() ? m_extra : Json::object();
    object["id"] = toStd(m_id);
    object["name"] = toStd(m_name);
    object["query"] = m_query.toJson();
    // Built afresh, so other members inside a stored "sort" are not carried over.
    Json sort = Json::object();
    sort["by"] = toStd(viewSortByName(m_sortBy));
    sort["order"] = m_descending ? "desc" : "asc";
    object["sort"] = std::move(sort);
    return object;
}

SmartView SmartView::create(const QString& name, const ViewQuery& query)
{
    return SmartView(newUuidV7(), name, query, ViewSortBy::modifiedAt, true);
}

SmartView SmartView::copyWith(bool descending, const QString& name, const ViewQuery& query, ViewSortBy sortBy) const
{
    // Keeping the id means that writing the copy replaces the file of the original view.
    return SmartView(m_id, name, query, sortBy, descending, m_extra);
}

QString ViewStore::folder() const
{
    return LibraryStore::metaDir(m_store.root()) + QStringLiteral("/views");
}

QList<SmartView> ViewStore::readAll() const
{
    QList<SmartView> views;
    const QDir dir(folder());
    if (!dir.exists())
        return views;
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto text = kit::decodeUtf8Strict(file.readAll());
        if (!text)
            continue;
        try {
            // The id comes from the content, not from the file name.
            const Json object = kit::parseJson(*text);
            if (object.is_object())
                views << SmartView::fromJson(object);
        } catch (const kit::Exception&) {
            // An unreadable view is left out and stays on disk.
        }
    }
    std::sort(views.begin(), views.end(),
              [](const SmartView& a, const SmartView& b) { return compareNames(a.name(), b.name()) < 0; });
    return views;
}

void ViewStore::checkWritable() const
{
    // Version 1 passes; 2 and above throw.
    if (m_store.info().formatVersion() > 1)
        throw LibraryException(&L::msgLibraryReadOnly);
}

void ViewStore::write(const SmartView& view) const
{
    checkWritable();
    kit::writeFileAtomicWithin(m_store.root(), folder() + QLatin1Char('/') + view.id() + QStringLiteral(".json"),
                               kit::encodeJson(view.toJson(), kit::FinalNewline::no));
}

void ViewStore::remove(const QString& id) const
{
    // Comes before the id check, so a read-only library throws even for an invalid id.
    checkWritable();
    if (!isValidId(id))
        return;
    const QString path = folder() + QLatin1Char('/') + id + QStringLiteral(".json");
    // A file already gone counts as success; only a failed deletion throws.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw kit::FileSystemException(QStringLiteral("Cannot delete file"), path);
}

} // namespace velumo
