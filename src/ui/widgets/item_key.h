#pragma once
// Rows of item views (lists, trees) are not widgets, so they cannot carry an objectName. A row that other
// code must find (tests, `velumo-probe ui`) carries its key ("folder:notes", "page:<id>", …) as the model's
// data in this role.

#include <Qt>

namespace velumo {

constexpr int ItemKeyRole = Qt::UserRole + 0x4b59;

} // namespace velumo
