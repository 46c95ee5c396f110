// Probe functions of the quick panel: page matches, quick-note titles and the hotkey value.

#include "probe.h"

#include "quickpanel/capture_title.h"
#include "quickpanel/hotkey.h"
#include "quickpanel/page_matches.h"

#include <algorithm>
#include <climits>

namespace velumo::probe {
namespace {

// Throws for a key that is missing, null, text, a boolean or a fraction, so 3.0 is refused where 3
// is accepted.
int intArgument(const Json& args, const char* key)
{
    const auto it = args.find(key);
    if (it == args.end() || !it->is_number_integer())
        throw ProbeError(QStringLiteral("argument %1 must be an integer").arg(QLatin1String(key)));
    // The value is read as 64 bits before it is narrowed, so a number outside int's range stops at
    // the nearest limit instead of wrapping: 3000000000 becomes 2147483647.
    return int(std::clamp<qint64>(it->get<qint64>(), INT_MIN, INT_MAX));
}

// Unlike intArgument this does not throw: a missing key or a value of another type, such as 1 or
// "true", counts as false.
bool boolArgument(const Json& args, const char* key)
{
    const auto it = args.find(key);
    return it != args.end() && it->is_boolean() && it->get<bool>();
}

Json matchJson(const PanelMatch& match)
{
    Json ranges = Json::array();
    // Each range becomes a two-element array, so one range from 2 to 5 is written as [[2, 5]].
    for (const auto& [start, end] : match.ranges)
        ranges.push_back(Json::array({start, end}));
    Json json = Json::object();
    json["line"] = match.line;
    json["column"] = match.column;
    json["length"] = match.length;
    json["text"] = toJson(match.text);
    json["ranges"] = ranges;
    return json;
}

// A missing key and an explicit null both mean that nothing is stored. Any other value goes on
// unchecked, whatever its type, so that panelHotkeyFromSettings decides what to make of it.
std::optional<Json> storedHotkey(const Json& args)
{
    const auto it = args.find("hotkey");
    if (it == args.end() || it->is_null())
        return std::nullopt;
    return *it;
}

const Registration registration([] {
    registerFunction("queryTerms", [](const Json& args) { return toJson(queryTerms(textArg(args, "query"))); });
    registerFunction("findPageMatches", [](const Json& args) {
        // Starting from an array makes a query without matches answer [] and not null.
        Json list = Json::array();
        for (const PanelMatch& match :
             findPageMatches(textArg(args, "text"), textArg(args, "query"), boolArgument(args, "rendered")))
            list.push_back(matchJson(match));
        return list;
    });
    registerFunction("stripMarkdownLine", [](const Json& args) { return toJson(stripMarkdownLine(textArg(args, "line"))); });
    registerFunction("occurrenceBefore", [](const Json& args) {
        // All three numbers are required here, since intArgument has no default.
        return Json(occurrenceBefore(textArg(args, "text"), intArgument(args, "line"), intArgument(args, "column"),
                                     textArg(args, "needle"), intArgument(args, "start")));
    });
    registerFunction("captureTitle", [](const Json& args) { return toJson(captureTitle(textArg(args, "text"))); });
    // {"hotkey": stored form or null}: the label of the hotkey read from the stored form.
    registerFunction("hotkeyLabel", [](const Json& args) { return toJson(hotkeyLabel(panelHotkeyFromSettings(storedHotkey(args)))); });
    registerFunction("panelHotkeyFromSettings", [](const Json& args) {
        // Takes the same path as hotkeyLabel up to the reading, but answers the value's JSON form
        // in place of its label.
        Json read = panelHotkeyFromSettings(storedHotkey(args)).toJson();
        return read;
    });
});

} // namespace
} // namespace velumo::probe
