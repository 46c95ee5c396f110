#pragma once
// A repair of YAML text for the YAML reader in use (yaml-cpp), which refuses a "?" inside a plain scalar of
// a flow collection ("[todo?, work]") although YAML allows it.

#include <QString>

namespace velumo {

// `yaml` with every plain scalar of a flow collection that holds a "?" written in single quotes, so that it
// reads as the same text. Everything else is kept as written. Meant for text the reader has refused: the
// block structure around flow collections is recognised only as far as needed to find them.
QString quoteQuestionMarksInFlow(const QString& yaml);

} // namespace velumo
