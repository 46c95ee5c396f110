#pragma once
// Installed faces that stand in for the themes' downloadable fonts until these are downloaded (offline, or
// before the first download ends): one of the same kind and script, so that a serif theme stays serif and
// Chinese keeps its simplified or traditional forms. Debian's Noto CJK families serve every one of them.
// UI thread only (asks the font database).

#include <QString>
#include <optional>

namespace velumo {

// The first installed family that stands in for the downloadable font id, or none (an unknown id, or none
// of its stand-ins is installed).
std::optional<QString> installedStandIn(const QString& fontId);

} // namespace velumo
