/*
 * Turns metadata records into JSON and back, validating them on the way in. Both fromJson
 * functions read their fields through the same helpers, which throw a FormatError at the first bad
 * one, so a record is constructed only after its checks have passed. Members that are not
 * recognised are gathered by extraMembers, carried in the record and laid down again by startWith
 * before the known keys are set. PageMeta keeps its fields in a shared Data block that is copied
 * only when a copy is changed.
 */
#include "domain/library_model.h"

#include "domain/ids.h"

namespace velumo {

using kit::Json;
using kit::fromStd;
using kit::toStd;

namespace {

// A JSON value as text the way the messages quote it: strings bare, containers with ", " separators.
QString valueText(const Json& value)
{
    if (value.is_string())
        return fromStd(value.get<std::string>());
    if (value.is_array()) {
        QStringList items;
        for (const Json& item : value)
            items << valueText(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList items;
        for (const auto& [key, item] : value.items())
            items << fromStd(key) + QStringLiteral(": ") + valueText(item);
        return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Numbers, booleans and null come out in JSON notation, so a missing member is quoted as null
    // in the message.
    return fromStd(value.dump());
}

// A missing key and an explicit null look the same to callers. The result is a reference into the
// map, or to a static null that outlives the call.
const Json& member(const Json& map, const char* key)
{
    static const Json null;
    const auto it = map.find(key);
    return it == map.end() ? null : *it;
}

[[noreturn]] void failRequired(const char* key, const Json& value)
{
    throw FormatError(&L::msgFieldMissing, QLatin1String(key), valueText(value));
}

QString requiredText(const Json& map, const char* key)
{
    const Json& value = member(map, key);
    if (!value.is_string())
        failRequired(key, value);
    return fromStd(value.get_ref<const std::string&>());
}

// A missing or non-text value fails in requiredText as a missing field; only text that does not
// parse is reported as not being a time.
Timestamp requiredTime(const Json& map, const char* key)
{
    const QString text = requiredText(map, key);
    const auto time = Timestamp::parseIso(text);
    if (!time)
        throw FormatError(&L::msgFieldNotTime, QLatin1String(key), text);
    return *time;
}

// The list must name each key the record reads itself: one left out would be held in extra as well
// as in its own field.
Json extraMembers(const Json& map, std::initializer_list<const char*> known)
{
    Json extra = Json::object();
    for (const auto& [key, value] : map.items()) {
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            extra[key] = value;
    }
    return extra;
}

// Anything but an object, such as a null extra handed to a constructor, counts as having no extra
// members.
Json startWith(const Json& extra)
{
    return extra.is_object() ? extra : Json::object();
}

} // namespace

PageMeta::Data::Data(QString id, QString path, PageFormat format, bool readOnly, QStringList tags, QString contentHash,
                     Timestamp createdAt, Timestamp modifiedAt, Json extra)
    : id(std::move(id)), path(std::move(path)), format(std::move(format)), readOnly(readOnly), tags(std::move(tags)),
      contentHash(std::move(contentHash)), createdAt(createdAt), modifiedAt(modifiedAt), extra(std::move(extra))
{
}

PageMeta::PageMeta(QString id, QString path, PageFormat format, bool readOnly, QStringList tags, QString contentHash,
                   Timestamp createdAt, Timestamp modifiedAt, Json extra)
    : d(new Data(std::move(id), std::move(path), std::move(format), readOnly, std::move(tags), std::move(contentHash),
                 createdAt, modifiedAt, std::move(extra)))
{
}

// Both sides are const, so reading through d does not detach; non-const access would copy a shared
// Data just to compare it.
bool PageMeta::operator==(const PageMeta& other) const
{
    const Data& a = *d;
    const Data& b = *other.d;
    return &a == &b
           || (a.id == b.id && a.path == b.path && a.format == b.format && a.readOnly == b.readOnly && a.tags == b.tags
               && a.contentHash == b.contentHash && a.createdAt == b.createdAt && a.modifiedAt == b.modifiedAt
               && a.extra == b.extra);
}

PageMeta PageMeta::fromJson(const Json& map)
{
    const QString id = requiredText(map, "id");
    if (!isValidId(id))
        throw FormatError(&L::msgInvalidId, id);
    const QString path = requiredText(map, "path");
    if (!isValidRelativePath(path))
        throw FormatError(&L::msgInvalidPagePath, path);
    const QString formatId = requiredText(map, "format");
    const auto format = PageFormat::fromId(formatId);
    if (!format)
        throw FormatError(&L::msgUnknownFormat, formatId);

    // Tags may be absent or null and then stay empty, but another type, or one element that is not
    // text, rejects the whole record.
    QStringList tags;
    if (const Json& value = member(map, "tags"); !value.is_null()) {
        if (!value.is_array())
            throw FormatError(&L::msgTagsNotStrings);
        for (const Json& tag : value) {
            if (!tag.is_string())
                throw FormatError(&L::msgTagsNotStrings);
            tags << fromStd(tag.get<std::string>());
        }
    }
    // Unlike the required fields this one never fails: a missing or non-boolean value, even the
    // text "true", reads as false.
    const Json& readOnlyValue = member(map, "readOnly");
    const bool readOnly = readOnlyValue.is_boolean() && readOnlyValue.get<bool>();
    // Only being text is required here; the form of the hash is not checked.
    const QString contentHash = requiredText(map, "contentHash");
    const Timestamp createdAt = requiredTime(map, "createdAt");
    const Timestamp modifiedAt = requiredTime(map, "modifiedAt");
    Json extra = extraMembers(map, {"id", "path", "format", "readOnly", "tags", "contentHash", "createdAt", "modifiedAt"});
    return PageMeta(id, path, *format, readOnly, tags, contentHash, createdAt, modifiedAt, std::move(extra));
}

Json PageMeta::toJson() const
{
    // Known keys are assigned after the extra ones, so the record's own fields win if extra holds
    // a member of the same name.
    Json json = startWith(d->extra);
    json["id"] = toStd(d->id);
    json["path"] = toStd(d->path);
    json["format"] = toStd(d->format.id());
    json["readOnly"] = d->readOnly;
    Json tags = Json::array();
    for (const QString& tag : d->tags)
        tags.push_back(toStd(tag));
    json["tags"] = std::move(tags);
    json["contentHash"] = toStd(d->contentHash);
    json["createdAt"] = toStd(d->createdAt.toIso());
    json["modifiedAt"] = toStd(d->modifiedAt.toIso());
    return json;
}

PageMeta PageMeta::copyWith(const Changes& changes) const
{
    // The copy shares its Data until the first assignment through copy.d detaches it, which leaves
    // this record untouched. With no changes given, both go on sharing one block.
    PageMeta copy = *this;
    if (changes.path)
        copy.d->path = *changes.path;
    if (changes.format)
        copy.d->format = *changes.format;
    // A set optional replaces the field even when its value is empty: an empty list clears the
    // tags, an unset one keeps them.
    if (changes.tags)
        copy.d->tags = *changes.tags;
    if (changes.contentHash)
        copy.d->contentHash = *changes.contentHash;
    if (changes.modifiedAt)
        copy.d->modifiedAt = *changes.modifiedAt;
    return copy;
}

LibraryInfo::LibraryInfo(qint64 formatVersion, QString libraryId, QString name, Timestamp createdAt, Json extra)
    : m_formatVersion(formatVersion), m_libraryId(std::move(libraryId)), m_name(std::move(name)),
      m_createdAt(createdAt), m_extra(std::move(extra))
{
}

LibraryInfo LibraryInfo::fromJson(const Json& map)
{
    const QString libraryId = requiredText(map, "libraryId");
    if (!isValidId(libraryId))
        throw FormatError(&L::msgInvalidLibraryId, libraryId);
    // A version written as 1.0 is a floating-point number and fails just like a missing one. Any
    // integer type passes, even 0 or a negative value, because the range is not judged here.
    const Json& version = member(map, "formatVersion");
    if (!version.is_number_integer())
        failRequired("formatVersion", version);
    const QString name = requiredText(map, "name");
    const Timestamp createdAt = requiredTime(map, "createdAt");
    Json extra = extraMembers(map, {"formatVersion", "libraryId", "name", "createdAt"});
    return LibraryInfo(version.get<qint64>(), libraryId, name, createdAt, std::move(extra));
}

Json LibraryInfo::toJson() const
{
    Json json = startWith(m_extra);
    json["formatVersion"] = m_formatVersion;
    json["libraryId"] = toStd(m_libraryId);
    json["name"] = toStd(m_name);
    json["createdAt"] = toStd(m_createdAt.toIso());
    return json;
}

} // namespace velumo
