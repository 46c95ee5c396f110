#pragma once
// Helpers shared by the block reader and writer.

#include <QString>

namespace velumo {

// A link or image destination as written between "(" and ")": in <…> when it holds blanks or
// unbalanced parentheses (or is empty), so that it reads back as the same destination.
QString markdownDestination(const QString& destination);

} // namespace velumo
