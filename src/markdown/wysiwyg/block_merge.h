#pragma once
// Writes an edited source block with as few changes to its text as the edit allows.
//
// The edit is what changed between the Markdown of the block's blocks as loaded (`before`) and as edited
// (`after`), both written by serializeBlocks. It is carried over to the block's own source text, which may
// write the same blocks in other forms: other bullets or numbers, emphasis with "_", entities, autolinks,
// escapes, padded table cells, a setext heading, blank lines between items, deeper indentation. Source
// lines that the edit did not touch are kept; inside a changed line, so are the characters around the
// change. The result is taken only when it reads as `after` reads (ordered items compared by the numbers
// the reader shows: a list's first number, then counting on); otherwise `after` is written, as it is when
// the edit cannot be placed in the source.
//
// Pure; any thread.

#include <QString>

namespace velumo {

QString mergeEdit(const QString& source, const QString& before, const QString& after);

} // namespace velumo
