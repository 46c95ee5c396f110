#pragma once
// The display names of the paper themes, as the theme picker and the Theme menu show them.

#include <QString>

namespace velumo {

class L;

// The name of a theme id in the table's language; any other id is returned unchanged.
QString themeName(const L& l, const QString& id);

} // namespace velumo
