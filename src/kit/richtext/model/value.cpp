/*
 * Implements typed reads, comparison, merging and JSON conversion of attribute values. Type is the
 * index of the variant's alternative, so the enum and the variant must keep the same order. Value
 * and Attributes call each other for nested data, in comparison as in JSON conversion. Reads of
 * the wrong type or of an absent key give an empty result instead of failing. In an Attributes
 * each key occurs once, because entries are added only through set().
 */
#include "kit/richtext/model/value.h"

#include <cmath>

namespace velumo::kit::richtext {

namespace {

// Static, so that list() can return a reference even when the value holds no list; emptyMap() does
// the same for map().
const ValueList& emptyList()
{
    static const ValueList list;
    return list;
}

const Attributes& emptyMap()
{
    static const Attributes map;
    return map;
}

} // namespace

Value::Value(ValueList list) : m_data(std::make_shared<const ValueList>(std::move(list))) {}

Value::Value(Attributes map) : m_data(std::make_shared<const Attributes>(std::move(map))) {}

std::optional<double> Value::number() const
{
    if (type() == Type::integer)
        return double(std::get<qint64>(m_data));
    if (type() == Type::real)
        return std::get<double>(m_data);
    return std::nullopt;
}

std::optional<qint64> Value::integer() const
{
    if (type() == Type::integer)
        return std::get<qint64>(m_data);
    if (type() == Type::real) {
        const double real = std::get<double>(m_data);
        // 15.0 gives 15, while 15.5, infinities and NaN give nothing. The limit lies just below
        // 2^53, up to which a double holds every whole number exactly, and it keeps the cast
        // within the range of qint64.
        if (std::isfinite(real) && std::trunc(real) == real && std::abs(real) < 9.0e15)
            return qint64(real);
    }
    return std::nullopt;
}

std::optional<QString> Value::text() const
{
    if (type() == Type::text)
        return std::get<QString>(m_data);
    return std::nullopt;
}

const ValueList& Value::list() const
{
    return isList() ? *std::get<std::shared_ptr<const ValueList>>(m_data) : emptyList();
}

const Attributes& Value::map() const
{
    return isMap() ? *std::get<std::shared_ptr<const Attributes>>(m_data) : emptyMap();
}

// Numbers are settled first, as an integer and a real may be equal although their types differ.
// Past that point, different types mean different values.
bool Value::operator==(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        // Two integers are compared as such, because converting to double would make
        // 9007199254740993 equal to 9007199254740992.
        if (type() == Type::integer && other.type() == Type::integer)
            return std::get<qint64>(m_data) == std::get<qint64>(other.m_data);
        return *number() == *other.number();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::null:
        return true;
    case Type::boolean:
        return std::get<bool>(m_data) == std::get<bool>(other.m_data);
    case Type::text:
        return std::get<QString>(m_data) == std::get<QString>(other.m_data);
    case Type::list:
        return list() == other.list();
    case Type::map:
        return map() == other.map();
    // Number pairs have returned above; these cases only complete the switch.
    case Type::integer:
    case Type::real:
        break;
    }
    return false;
}

// Recurses through lists here and through maps by way of Attributes::toJson(). Integers and reals
// stay distinct JSON number types.
Json Value::toJson() const
{
    switch (type()) {
    case Type::null:
        return Json();
    case Type::boolean:
        return Json(std::get<bool>(m_data));
    case Type::integer:
        return Json(std::get<qint64>(m_data));
    case Type::real:
        return Json(std::get<double>(m_data));
    case Type::text:
        return Json(toStd(std::get<QString>(m_data)));
    case Type::list: {
        Json array = Json::array();
        for (const Value& element : list())
            array.push_back(element.toJson());
        return array;
    }
    case Type::map:
        return map().toJson();
    }
    return Json();
}

Value Value::fromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return Value(json.get<bool>());
    case Json::value_t::number_integer:
        return Value(qint64(json.get<std::int64_t>()));
    case Json::value_t::number_unsigned: {
        const auto unsignedValue = json.get<std::uint64_t>();
        // An unsigned number above the qint64 maximum, such as 9223372036854775808, would not fit,
        // so it becomes a real and may lose precision.
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            return Value(double(unsignedValue));
        return Value(qint64(unsignedValue));
    }
    case Json::value_t::number_float:
        return Value(json.get<double>());
    case Json::value_t::string:
        return Value(fromStd(json.get_ref<const std::string&>()));
    case Json::value_t::array: {
        ValueList list;
        list.reserve(json.size());
        for (const Json& element : json)
            list.push_back(fromJson(element));
        return Value(std::move(list));
    }
    case Json::value_t::object:
        return Value(Attributes::fromJson(json));
    // JSON null ends here, as does any kind without a counterpart in Value.
    default:
        return Value();
    }
}

QString Value::debugText() const
{
    return QString::fromUtf8(encodeJsonCompact(toJson()));
}

// Going through set() keeps keys unique: of a repeated key the last value wins, at the place of
// the first.
Attributes::Attributes(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

bool Attributes::contains(const QString& key) const
{
    for (const Entry& entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// The reference points into this map, or to a shared null for an absent key. Changing the map can
// invalidate it. Use contains() to tell a stored null from an absent key.
const Value& Attributes::value(const QString& key) const
{
    static const Value null;
    for (const Entry& entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return null;
}

QStringList Attributes::keys() const
{
    QStringList keys;
    for (const Entry& entry : m_entries)
        keys.append(entry.first);
    return keys;
}

// A null is stored like any other value and does not remove the key.
// Transaction::updateAttributes() needs this to record that a key was absent or is to be removed.
void Attributes::set(const QString& key, Value value)
{
    for (Entry& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

void Attributes::remove(const QString& key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            m_entries.erase(it);
            return;
        }
    }
}

// Merging {a: null, c: 3} into {a: 1, b: 2} gives {b: 2, c: 3}. Kept keys hold their place and new
// ones go to the end. Nested maps are replaced as a whole, not merged.
Attributes Attributes::merged(const Attributes& changes) const
{
    Attributes result = *this;
    for (const Entry& entry : changes.m_entries) {
        if (entry.second.isNull())
            result.remove(entry.first);
        else
            result.set(entry.first, entry.second);
    }
    return result;
}

bool Attributes::operator==(const Attributes& other) const
{
    // With equal sizes and unique keys, finding each entry of one map in the other is enough; no
    // check the other way round is needed.
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (const Entry& entry : m_entries) {
        bool found = false;
        for (const Entry& theirs : other.m_entries) {
            if (theirs.first == entry.first) {
                if (theirs.second != entry.second)
                    return false;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

Json Attributes::toJson() const
{
    Json object = Json::object();
    for (const Entry& entry : m_entries)
        object[toStd(entry.first)] = entry.second.toJson();
    return object;
}

Attributes Attributes::fromJson(const Json& json)
{
    Attributes map;
    // Anything but an object gives an empty map, not an error.
    if (!json.is_object())
        return map;
    for (auto it = json.begin(); it != json.end(); ++it)
        map.set(fromStd(it.key()), Value::fromJson(it.value()));
    return map;
}

} // namespace velumo::kit::richtext
