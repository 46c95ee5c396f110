#pragma once
// Character references and backslash escapes, shared by the block and inline parsers.

#include <QString>
#include <QStringView>
#include <optional>

namespace velumo::kit::markdown {

// The characters of the HTML5 named reference `name` (without "&" and ";"), if it is one.
std::optional<QString> lookupEntity(QStringView name);

// Reads a character reference at `pos` (which holds "&"): named, decimal or hexadecimal. Returns the
// position after its ";" and sets `out`, or -1 when there is none.
int scanEntity(QStringView text, int pos, QString& out);

// Resolves backslash escapes and character references (link destinations, titles, info strings).
QString unescapeText(QStringView text);

} // namespace velumo::kit::markdown
