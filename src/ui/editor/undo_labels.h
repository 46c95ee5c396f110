#pragma once
// Undo labels: short descriptions of an undo step for the undo and redo tooltips of both editors, and the
// description of a rich-text step from its operations, so that both editors word their steps alike.
//
// Labels are in the language of the given text table. Pure functions; nothing fails.

#include "kit/richtext/model/operation.h"
#include "markdown/change_desc.h"

#include <QList>
#include <QString>
#include <optional>

namespace velumo {

class L;

namespace kit::richtext {
class EditorState;
}

// "typing “…”", "deleting “…”", "changing “…” to “…”", "formatting", "new paragraph",
// "deleting paragraph", or "edit" for other changes and for none. Snippets are cut to 16 code points,
// those of a replacement to 10.
QString describeChange(const L& texts, const std::optional<ChangeDesc>& change);
// "Undo: " and "Redo: " followed by describeChange.
QString undoTooltip(const L& texts, const std::optional<ChangeDesc>& change);
QString redoTooltip(const L& texts, const std::optional<ChangeDesc>& change);

// The change one rich-text undo item makes, from its operations in the order they were applied: the text
// typed or removed inside blocks and the text of inserted and deleted blocks; block counts, type and
// attribute changes make the block and formatting kinds.
ChangeDesc describeOperations(const QList<kit::richtext::Operation>& operations);
// The step the rich-text editor's undo or redo would take, in its forward direction; none when that stack
// is empty.
std::optional<ChangeDesc> wysiwygUndoChange(const kit::richtext::EditorState& state);
std::optional<ChangeDesc> wysiwygRedoChange(const kit::richtext::EditorState& state);

} // namespace velumo
