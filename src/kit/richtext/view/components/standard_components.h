#pragma once
// The kit's standard block components: "paragraph", "heading", "bulleted_list", "numbered_list",
// "todo_list", "quote", "code", "raw", "divider", "image" and "table". Callers replace or add entries
// afterwards (for example a code component under their own code block type).

#include "kit/richtext/view/block_component.h"

namespace velumo::kit::richtext {

void registerStandardComponents(ComponentRegistry& registry);

} // namespace velumo::kit::richtext
