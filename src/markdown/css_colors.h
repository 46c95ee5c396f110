#pragma once
// The colour names of CSS (the 148 named colours of CSS Color 4), for colour spans written with a name
// rather than a hexadecimal colour. Pure; any thread.

#include <QString>
#include <optional>

namespace velumo {

// "#" and six lower-case hexadecimal digits for a CSS colour name (any case), or none.
std::optional<QString> cssColorHex(QStringView name);

} // namespace velumo
