// Probe functions of the library's snapshot and reconciliation: hashBytes, isIgnoredPath, toRel, parentDir,
// _pick.

#include "probe.h"

#include "library/reconcile.h"
#include "library/snapshot.h"

namespace velumo::probe {
namespace {

const Registration registration([] {
    // The bytes are the UTF-8 form of the text given.
    registerFunction("hashBytes", [](const Json& args) { return toJson(hashBytes(textArg(args, "bytes").toUtf8())); });
    registerFunction("isIgnoredPath", [](const Json& args) { return Json(isIgnoredPath(textArg(args, "path"))); });
    registerFunction("toRel", [](const Json& args) { return toJson(toRel(textArg(args, "root"), textArg(args, "path"))); });
    registerFunction("parentDir", [](const Json& args) { return toJson(parentDir(textArg(args, "path"))); });
    // Files and candidate paths as lists of paths.
    registerFunction("_pick", [](const Json& args) {
        return toJson(pickMovedFile(textArg(args, "oldPath"), textListArg(args, "files"), textListArg(args, "paths")));
    });
});

} // namespace
} // namespace velumo::probe
