#pragma once
// Autolinks: the "<scheme:…>" and "<address@host>" forms, and GitHub's extended forms recognised in plain
// text (www., http:// and https:// addresses and bare e-mail addresses).

#include "kit/markdown/node.h"

#include <QStringView>

namespace velumo::kit::markdown {

// An autolink at `pos` ("<"): returns its end and sets `link` to an `a` element, or -1.
int scanAutolink(QStringView text, int pos, Node& link);

// Turns the extended autolinks in the text nodes of `nodes` into `a` elements. Looks into em, strong and
// del only: never into links, code or the elements of extra syntaxes.
void linkifyExtended(NodeList& nodes);

} // namespace velumo::kit::markdown
