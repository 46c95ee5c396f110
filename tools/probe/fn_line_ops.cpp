// Probe functions of the source editor's line operations, change descriptions and automatic tidying.

#include "probe.h"

#include "markdown/auto_format.h"
#include "markdown/change_desc.h"
#include "markdown/line_ops.h"
#include "markdown/plain_tidy.h"

#include <algorithm>
#include <climits>

namespace velumo::probe {
namespace {

// Accepts JSON integers only: a missing key, a text such as "3" and a fraction all throw the same
// error.
int intArg(const Json& args, const char* key)
{
    const auto it = args.find(key);
    if (it == args.end() || !it->is_number_integer())
        throw ProbeError(QStringLiteral("argument %1 must be an integer").arg(QLatin1String(key)));
    // Limits the value while it is still 64 bits wide, so that narrowing cannot wrap it:
    // 3000000000 becomes 2147483647 and not a negative number.
    return int(std::clamp<qint64>(it->get<qint64>(), INT_MIN, INT_MAX));
}

// Only a missing key or null counts as not given. Any other value goes through intArg, so a wrong
// type throws instead of quietly taking the caller's default.
std::optional<int> optionalIntArg(const Json& args, const char* key)
{
    const auto it = args.find(key);
    if (it == args.end() || it->is_null())
        return std::nullopt;
    return intArg(args, key);
}

// Turns an unknown id into an error at this point, so the handlers get a plain PageFormat and need
// no test for an empty one.
PageFormat formatArg(const Json& args)
{
    const QString id = textArg(args, "format");
    const auto format = PageFormat::fromId(id);
    if (!format)
        throw ProbeError(QStringLiteral("not a page format: ") + id);
    return *format;
}

LineOp lineOpArg(const Json& args)
{
    const QString name = textArg(args, "op");
    // Names are compared exactly, including case, so "Bullet" is refused. A new operation needs a
    // row here and a mention in the error text below.
    const std::pair<const char*, LineOp> ops[] = {
        {"bullet", LineOp::bullet}, {"ordered", LineOp::ordered}, {"task", LineOp::task}, {"quote", LineOp::quote}};
    for (const auto& [opName, op] : ops)
        if (name == QLatin1String(opName))
            return op;
    throw ProbeError(QStringLiteral("op must be bullet, ordered, task or quote: ") + name);
}

// This overload and the next sit in the unnamed namespace, where they hide the toJson functions of
// velumo::probe from unqualified calls. That is why the handlers below write probe::toJson for
// texts and lists and plain toJson for these two types.
Json toJson(const LineEdit& edit)
{
    return Json{{"text", kit::toStd(edit.text)},
                {"selectionStart", edit.selectionStart},
                {"selectionEnd", edit.selectionEnd}};
}

Json toJson(const ChangeDesc& desc)
{
    return Json{{"kind", kit::toStd(changeKindName(desc.kind))},
                {"inserted", kit::toStd(desc.inserted)},
                {"removed", kit::toStd(desc.removed)}};
}

const Registration registration([] {
    registerFunction("headingLevel", [](const Json& args) { return Json(headingLevel(textArg(args, "line"))); });
    registerFunction("setHeading", [](const Json& args) {
        return probe::toJson(setHeading(textListArg(args, "lines"), intArg(args, "level")));
    });
    registerFunction("toggleWrapInLine", [](const Json& args) {
        return toJson(toggleWrapInLine(textArg(args, "line"), intArg(args, "start"), intArg(args, "end"),
                                       textArg(args, "open"), textArg(args, "close")));
    });
    registerFunction("toggleWrapText", [](const Json& args) {
        return probe::toJson(toggleWrapText(textArg(args, "text"), textArg(args, "open"), textArg(args, "close")));
    });
    registerFunction("colorOpenTag", [](const Json& args) { return probe::toJson(colorOpenTag(textArg(args, "color"))); });
    // The color may be left out here, and its absence is passed on as an empty optional, while
    // colorOpenTag above requires one.
    registerFunction("setColorInLine", [](const Json& args) {
        return toJson(setColorInLine(textArg(args, "line"), intArg(args, "start"), intArg(args, "end"),
                                     optionalTextArg(args, "color")));
    });
    registerFunction("tableTemplate",
                     [](const Json& args) { return probe::toJson(tableTemplate(textListArg(args, "headers"))); });
    registerFunction("toggleLineOp", [](const Json& args) {
        return probe::toJson(toggleLineOp(textListArg(args, "lines"), lineOpArg(args)));
    });
    registerFunction("lineCommentPrefix",
                     [](const Json& args) { return probe::toJson(lineCommentPrefix(formatArg(args))); });
    // Takes the marker itself and not a format, so a caller that starts from a format asks
    // lineCommentPrefix for it first.
    registerFunction("toggleLineComment", [](const Json& args) {
        return probe::toJson(toggleLineComment(textListArg(args, "lines"), textArg(args, "marker")));
    });
    registerFunction("tidyPlain",
                     [](const Json& args) { return probe::toJson(tidyPlain(textArg(args, "text"), formatArg(args))); });
    registerFunction("describeTextChange", [](const Json& args) {
        return toJson(describeTextChange(textArg(args, "before"), textArg(args, "after")));
    });
    // A missing or null "max" means 16; a given number is passed on after intArg has limited it to
    // the int range.
    registerFunction("changeSnippet", [](const Json& args) {
        return probe::toJson(changeSnippet(textArg(args, "text"), optionalIntArg(args, "max").value_or(16)));
    });
    registerFunction("autoFormat", [](const Json& args) { return probe::toJson(autoFormat(textArg(args, "text"))); });
    registerFunction("displayWidth", [](const Json& args) { return Json(displayWidth(textArg(args, "text"))); });
});

} // namespace
} // namespace velumo::probe
