#pragma once
// Markdown parse trees as JSON for the probe: an element is {"tag", "attrs", "children"}, a run of adjacent
// text nodes is one JSON string.

#include "kit/markdown/markdown.h"
#include "probe.h"

namespace velumo::probe {

Json treeJson(const kit::markdown::NodeList& nodes);

// The syntax list named by "wiki" and "html" entries, in their order.
kit::markdown::InlineSyntaxList syntaxesByName(const QStringList& names);

} // namespace velumo::probe
