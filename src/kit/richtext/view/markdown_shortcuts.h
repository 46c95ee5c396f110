#pragma once
// Markdown taken as it is typed: the kit's character shortcuts that turn Markdown syntax into blocks and
// marks.
//
// Block forms, typed at the start of a paragraph (not one in a table cell), fire on the space after the
// syntax: "#" to "######" make a heading of that level ("level"), "-", "*" and "+" a bulleted item, a number
// followed by "." or ")" a numbered item starting at that number ("number"), "[]", "[ ]" and "[x]" a to-do
// ("checked" true for x; also at the start of a bulleted item, which keeps its nested items, and at the
// start of a to-do, which they check or uncheck), ">" a quote. The syntax goes, the text after the caret stays, the block keeps
// no other attribute. Enter in a paragraph that holds just "```" with an optional language makes it a code
// block of the given type ("language": the language, else ""), Enter in one that holds just "---" or
// "***" puts a divider in its place and the caret in the emptied paragraph after it.
//
// Inline forms fire on the last character of the closing delimiter: "**…**" and "__…__" make bold, "*…*"
// and "_…_" italic, "~~…~~" strikethrough and "`…`" inline code. The text between the delimiters is not
// empty, neither starts nor ends with a blank, lies on one line of its block and holds no inline code nor
// verbatim source; a "_" delimiter does not stand inside a word; and no backtick before the closing
// delimiter on its line is still open (an unclosed backtick stops the other forms until it is closed). The delimiters go, the text between takes
// the mark, and text typed next does not.
//
// The completing character is typed first like any other, then the conversion is applied as an undo step
// of its own: one undo gives back exactly the characters typed. None fires with a range selected, while
// the state is not editable, or in a block of one of the editor's line block types (code and raw).

#include "kit/richtext/view/shortcuts.h"

namespace velumo::kit::richtext {

// The shortcuts above in the kit's order; code fences make blocks of codeBlockType.
QList<CharacterShortcut> markdownShortcuts(const QString& codeBlockType);

} // namespace velumo::kit::richtext
