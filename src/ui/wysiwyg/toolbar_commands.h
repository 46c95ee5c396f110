#pragma once
// The rich-text toolbar's commands and the state its buttons show, as functions over an editor state, so
// that the toolbar widget stays a thin view. Every command applies at most one transaction through the
// state (one undo step) and does nothing without a selection. UI thread.

#include "kit/richtext/model/editor_state.h"

#include <QStringList>
#include <optional>

namespace velumo {

class L;

// The block at the selection's end, or null without a selection.
const kit::richtext::Node* currentBlock(const kit::richtext::EditorState& state);

// Whether the text at the selection has a mark (its value neither null nor false): for a range, every
// selected run of every selected block (false when it covers no text); at a caret, the pending toggled
// style when it holds the key, else the character before the caret.
bool markActive(const kit::richtext::EditorState& state, const QString& key);

// The font scale at the selection: within one block, the "font_size" of the first run overlapping the
// selection (at a caret, the character before it) divided by the body size; 1 otherwise.
double currentScale(const kit::richtext::EditorState& state);
// The body text size that "font_size" values are multiples of.
constexpr double kBodyFontSize = 15.0;
// Sets "font_size" to scale × 15 on the selected text; a scale of exactly 1 removes it.
void setFontScale(kit::richtext::EditorState& state, double scale,
                  std::optional<kit::richtext::Selection> selection = std::nullopt);
// Sets "font_color" to "0xff" and the six hex digits of `hex` ("#rrggbb"); none removes it.
void setTextColor(kit::richtext::EditorState& state, const std::optional<QString>& hex,
                  std::optional<kit::richtext::Selection> selection = std::nullopt);

// A block button: the current block back to a paragraph when it already has `type`, else into `type`.
void toggleBlock(kit::richtext::EditorState& state, const QString& type, const kit::richtext::Attributes& extra = {});

// The code-block button. A caret, or a selection that is not a run of sibling text blocks without
// children, toggles the current block to or from a code block. Otherwise the selected parts become one
// code block (joined with line breaks); the text before the selection in the first block (trailing
// blanks trimmed) and after it in the last (leading blanks trimmed) stay blocks of their kind when not
// empty; the caret goes to the end of the code.
void codeBlock(kit::richtext::EditorState& state);

// Wiki links. At a caret: inserts `name` linked to itself and puts the caret after it, where typing goes on
// unlinked (false when the block has no text). On a range: removes the link when the selection is all
// linked, else links the selected text to itself (trimmed; nothing when blank).
bool insertWikiLink(kit::richtext::EditorState& state, const QString& name);
bool toggleWikiLink(kit::richtext::EditorState& state);

// Blocks inserted after the block at the selection's end (after its table when inside one); the
// selection stays.
bool insertDivider(kit::richtext::EditorState& state);
// A table of one header row (`headers`) and one empty row.
bool insertTable(kit::richtext::EditorState& state, const QStringList& headers);
// An image of a library file: `link` is its wiki link text, `path` the file path.
bool insertImage(kit::richtext::EditorState& state, const QString& link, const QString& path);

// The paragraph-style drop-down's label for a block: "Heading N", "Quote", "Code block" or "Body".
QString paragraphStyleLabel(const L& texts, const kit::richtext::Node* block);

// The font-size drop-down's entries in menu order.
struct FontSizeEntry {
    double scale;
    QString label;
};
QList<FontSizeEntry> fontSizeEntries(const L& texts);
// The label of a scale: its entry's, "Normal" for any other value.
QString fontSizeLabel(const L& texts, double scale);

} // namespace velumo
