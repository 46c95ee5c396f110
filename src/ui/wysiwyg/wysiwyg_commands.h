#pragma once
// Block commands of the rich-text editor, shared by its slash menu, its toolbar and the editor pane:
// turning blocks (or single soft lines of a block) into another block type, and selecting the n-th
// occurrence of a text. Each applies at most one transaction through the state, so it is one undo step.
// UI thread.

#include "kit/richtext/model/editor_state.h"

#include <functional>
#include <optional>

namespace velumo {

// Turns the blocks or lines of the selection (the given one, else the state's) into `type` with `extra`
// attributes. Within one block holding soft line breaks, only the touched lines are turned when they are
// not all of its lines: the lines before and after stay blocks of the old kind. Otherwise every block of
// the selection becomes `type` with exactly its text and `extra` (other attributes such as a heading's
// level or a task's check are dropped; children stay). Nothing without a selection.
void turnInto(kit::richtext::EditorState& state, const QString& type, const kit::richtext::Attributes& extra = {},
              std::optional<kit::richtext::Selection> selection = std::nullopt);

// The line variant alone: answers whether it changed the block.
bool turnLinesInto(kit::richtext::EditorState& state, const kit::richtext::Selection& selection, const QString& type,
                   const kit::richtext::Attributes& extra);

// Selects the occurrence-th (from 0, clamped to the hits) case-insensitive, non-overlapping occurrence of
// `text` in the blocks' text, depth first; `scrollTo` gets the index of the top-level block holding it.
// False, changing nothing, for an empty text or one that does not occur.
bool jumpToOccurrence(kit::richtext::EditorState& state, const QString& text, int occurrence,
                      const std::function<void(int)>& scrollTo = {});

} // namespace velumo
