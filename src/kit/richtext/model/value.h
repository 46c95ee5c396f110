#pragma once
// Attribute values of the rich-text document: null, booleans, integers, reals, texts, lists and ordered
// maps (Attributes). Values are immutable once built and cheap to copy: lists and maps are shared.
//
// Numbers keep integers apart from reals, but every numeric read (number(), integer()) accepts both,
// because documents made elsewhere may carry 15 where this program writes 15.0.

#include "kit/json/json.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace velumo::kit::richtext {

class Value;
class Attributes;
using ValueList = std::vector<Value>;

class Value {
public:
    enum class Type { null, boolean, integer, real, text, list, map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_data(value) {}
    Value(int value) : m_data(qint64(value)) {}
    Value(qint64 value) : m_data(value) {}
    Value(double value) : m_data(value) {}
    Value(QString text) : m_data(std::move(text)) {}
    Value(const char* text) : m_data(QString::fromUtf8(text)) {}
    Value(ValueList list);
    Value(Attributes map);

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isNumber() const { return type() == Type::integer || type() == Type::real; }
    bool isText() const { return type() == Type::text; }
    bool isList() const { return type() == Type::list; }
    bool isMap() const { return type() == Type::map; }

    // True only for the boolean true.
    bool isTrue() const { return isBool() && std::get<bool>(m_data); }
    // An integer or a real as a real; std::nullopt for anything else.
    std::optional<double> number() const;
    // An integer, or a finite real without fraction; std::nullopt for anything else.
    std::optional<qint64> integer() const;
    // The text of a text value; std::nullopt for anything else.
    std::optional<QString> text() const;
    // The text, or "" for anything that is not a text.
    QString textOrEmpty() const { return text().value_or(QString()); }
    // The list, or an empty list for anything else.
    const ValueList& list() const;
    // The map, or an empty map for anything else.
    const Attributes& map() const;

    // Numbers compare by value (1 == 1.0); lists by elements; maps by keys and values in any order.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    Json toJson() const;
    static Value fromJson(const Json& json);
    // The compact JSON form, for debug output and test messages.
    QString debugText() const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const ValueList>,
                 std::shared_ptr<const Attributes>>
        m_data;
};

// An ordered map from text keys to values. Lookups are linear: attribute maps hold a handful of keys.
class Attributes {
public:
    using Entry = std::pair<QString, Value>;

    Attributes() = default;
    Attributes(std::initializer_list<Entry> entries);

    bool isEmpty() const { return m_entries.empty(); }
    int size() const { return int(m_entries.size()); }
    bool contains(const QString& key) const;
    // The value under key, or null when absent.
    const Value& value(const QString& key) const;
    const Value& operator[](const QString& key) const { return value(key); }
    QStringList keys() const;

    // Replaces the value of an existing key in place, or appends the key.
    void set(const QString& key, Value value);
    void remove(const QString& key);

    // This map with every key of changes set to its value, and every key whose value is null dropped.
    Attributes merged(const Attributes& changes) const;

    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

    // Same keys with equal values, in any order.
    bool operator==(const Attributes& other) const;
    bool operator!=(const Attributes& other) const { return !(*this == other); }

    Json toJson() const;
    static Attributes fromJson(const Json& json);

private:
    std::vector<Entry> m_entries;
};

} // namespace velumo::kit::richtext
