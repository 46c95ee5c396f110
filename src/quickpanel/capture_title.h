#pragma once
// The page title of a quick note. Pure function, any thread.

#include <QString>

namespace velumo {

// The first line of the note that is not empty once trimmed and stripped of one leading heading marker
// ("# ") or list marker ("- ", "* [x] ", …), cut to its first 60 code points; empty when no line qualifies.
QString captureTitle(const QString& text);

} // namespace velumo
