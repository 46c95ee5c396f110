// Probe functions of the library vocabulary: identifiers, paths, formats, metadata, name order.

#include "probe.h"

#include "domain/ids.h"
#include "domain/library_model.h"
#include "domain/name_order.h"
#include "domain/page_format.h"

namespace velumo::probe {
namespace {

// A missing format is an ordinary answer, printed as null, so a caller can tell "no format" from a
// failed call, which throws.
Json formatJson(const std::optional<PageFormat>& format)
{
    return format ? toJson(format->id()) : Json();
}

// Returns a reference into args, so the result must not outlive them. Only the presence of the key
// is checked: a null or a list is handed on to the caller's fromJson as it is.
const Json& objectArg(const Json& args, const char* key)
{
    const auto it = args.find(key);
    if (it == args.end())
        throw ProbeError(QStringLiteral("argument %1 is missing").arg(QLatin1String(key)));
    return *it;
}

const Registration registration([] {
    registerFunction("newUuidV7", [](const Json& args) {
        std::optional<Timestamp> now;
        // Without "now" the optional stays empty and newUuidV7 gets no time. A text that parseIso
        // cannot read has to throw here, because the empty result would otherwise look just like a
        // missing "now".
        if (const auto text = optionalTextArg(args, "now")) {
            now = Timestamp::parseIso(*text);
            if (!now)
                throw ProbeError(QStringLiteral("now is not a time: ") + *text);
        }
        return toJson(newUuidV7(now));
    });
    registerFunction("isValidId", [](const Json& args) { return Json(isValidId(textArg(args, "text"))); });
    registerFunction("isValidRelativePath",
                     [](const Json& args) { return Json(isValidRelativePath(textArg(args, "path"))); });
    registerFunction("compareNames",
                     [](const Json& args) { return Json(compareNames(textArg(args, "a"), textArg(args, "b"))); });
    registerFunction("nameSortKey", [](const Json& args) { return toJson(nameSortKey(textArg(args, "name"))); });
    registerFunction("formatForFileName",
                     [](const Json& args) { return formatJson(formatForFileName(textArg(args, "name"))); });
    registerFunction("PageFormat.fromId",
                     [](const Json& args) { return formatJson(PageFormat::fromId(textArg(args, "id"))); });
    registerFunction("classifyFileName",
                     [](const Json& args) { return toJson(fileKindName(classifyFileName(textArg(args, "name")))); });
    registerFunction("_extension", [](const Json& args) { return toJson(fileExtension(textArg(args, "name"))); });
    // Reads the object and writes it straight back, so the answer shows what the type keeps of its
    // input; LibraryInfo.fromJson below does the same.
    registerFunction("PageMeta.fromJson",
                     [](const Json& args) { return PageMeta::fromJson(objectArg(args, "map")).toJson(); });
    registerFunction("LibraryInfo.fromJson",
                     [](const Json& args) { return LibraryInfo::fromJson(objectArg(args, "map")).toJson(); });
});

} // namespace
} // namespace velumo::probe
