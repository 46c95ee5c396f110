#pragma once
// Texts looked up by member name, for tools and checks that take the member from outside (velumo-probe).
// Screens call the members of L directly.

#include "kit/error.h"
#include "l10n/l.h"

#include <QStringList>

namespace velumo {

// No member of that name, or arguments it cannot take.
VELUMO_EXCEPTION(TextLookupError);

// The text of `table`'s member `member` for `arguments` given as texts; numbers (counts, days, years) are
// decimal integers. Covers every member of texts.def and monthDay and yearMonthDay. Throws TextLookupError.
QString textByName(const L& table, const QString& member, const QStringList& arguments);

} // namespace velumo
