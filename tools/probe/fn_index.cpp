// Probe functions of the index's text rules: CJK segmentation, link keys and the FTS5 query of a search text.

#include "probe.h"

#include "library/index/index_text.h"

namespace velumo::probe {
namespace {

const Registration registration([] {
    registerFunction("toFtsQuery", [](const Json& args) { return toJson(toFtsQuery(textArg(args, "text"))); });
    registerFunction("segment", [](const Json& args) { return toJson(segment(textArg(args, "text"))); });
    registerFunction("linkKey", [](const Json& args) { return toJson(linkKey(textArg(args, "target"))); });
});

} // namespace
} // namespace velumo::probe
