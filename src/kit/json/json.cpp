/*
 * Wraps nlohmann's parser and writer for Qt types: both parse overloads meet in the UTF-8 one,
 * which turns a decoder exception into JsonSyntaxError.
 */
#include "kit/json/json.h"

namespace velumo::kit {

namespace {

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the user sees the rest.
QString decoderMessage(const nlohmann::json::exception& error)
{
    QString message = QString::fromUtf8(error.what());
    if (message.startsWith(QLatin1Char('['))) {
        const int end = message.indexOf(QLatin1String("] "));
        if (end > 0)
            message = message.mid(end + 2);
    }
    return message;
}

} // namespace

Json parseJson(const QByteArray& utf8)
{
    // The base class is caught because a number beyond double's range, such as 1e999, throws
    // out_of_range, not parse_error.
    try {
        return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
    } catch (const nlohmann::json::exception& error) {
        throw JsonSyntaxError(decoderMessage(error));
    }
}

Json parseJson(const QString& text)
{
    return parseJson(text.toUtf8());
}

QByteArray encodeJson(const Json& value, FinalNewline newline)
{
    // With replace, invalid UTF-8 in a string is written as U+FFFD; the default handler would make
    // dump throw.
    std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    if (newline == FinalNewline::yes)
        text += '\n';
    return QByteArray::fromStdString(text);
}

QByteArray encodeJsonCompact(const Json& value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> jsonString(const Json& value)
{
    // get_ref throws on a type mismatch, so the check comes first.
    if (!value.is_string())
        return std::nullopt;
    return fromStd(value.get_ref<const std::string&>());
}

} // namespace velumo::kit
