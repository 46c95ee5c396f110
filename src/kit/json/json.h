#pragma once
// Ordered JSON on nlohmann::ordered_json: members keep their order, integers stay apart from reals
// (1 and 1.0 are written as read), and the written form is the two-space one every data file uses.

#include "kit/error.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

namespace velumo::kit {

using Json = nlohmann::ordered_json;

// A JSON text that does not decode. The message is the decoder's, without its internal prefix.
VELUMO_EXCEPTION(JsonSyntaxError);

enum class FinalNewline { no, yes };

// Decodes UTF-8 JSON text; throws JsonSyntaxError.
Json parseJson(const QByteArray& utf8);
Json parseJson(const QString& text);

// Two-space indented UTF-8: one member or element per line, ": " after keys, [] and {} for empty
// containers, non-ASCII characters as they are, only '"', '\\' and control characters escaped.
QByteArray encodeJson(const Json& value, FinalNewline newline);

// The compact one-line form ({"a":1}), UTF-8.
QByteArray encodeJsonCompact(const Json& value);

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// The text of a JSON string value, or std::nullopt for any other value.
std::optional<QString> jsonString(const Json& value);

} // namespace velumo::kit
