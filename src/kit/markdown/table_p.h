#pragma once
// GitHub table rows (see block_parser_p.h for splitTableRow).

#include "kit/markdown/block_parser_p.h"

#include <optional>
#include <vector>

namespace velumo::kit::markdown {

// The column alignments of a delimiter row ("| :-- | --: |"), or nothing when the line is not one.
std::optional<std::vector<TableAlign>> parseDelimiterRow(QStringView line);

} // namespace velumo::kit::markdown
