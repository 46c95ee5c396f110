#pragma once
// The kit's editing commands over an editor state. Every command builds one transaction and applies it,
// so each is one step of undo history (subject to the undo manager's merging of quick successive edits).
// A command answers whether it changed anything; it does nothing when the state is not editable or has
// no selection.
//
// Structure rules: Enter splits a block (a list item continues the list; an empty item leaves it: a
// nested one moves out one level, a top-level one becomes a paragraph); Backspace at the start of a list
// item, heading, quote or code block turns it into a paragraph first, and at the start of a paragraph
// merges it into the text before it, lifting its children into its place; Delete at the end merges the
// next text in. A divider or image next to the caret is selected by the first Backspace or Delete and
// removed by the second. Text never joins a block of one of the line block types (code, raw source)
// before it: the caret goes over to it instead, and only an empty block goes. Table cells are walls:
// nothing merges across them, and a selection that crosses them only removes text. A table cell holds one line of one paragraph: neither Enter nor a line break adds
// to it (the table's Markdown has one line per row).
//
// Typed text takes the marks of the text it replaces, else those the caret stands in (typingAttributes).
// In a list item, whose paragraphs are parted by a blank line, text typed on that blank line is a paragraph
// of its own (typedText).
// Text typed or deleted at the end of a link or of inline code leaves the caret inside it: what is typed
// next continues it (where text typed at the end of such a run is otherwise plain).

#include "kit/richtext/model/editor_state.h"

#include <QSet>

namespace velumo::kit::richtext {

// A part of one text node inside a selection.
struct TextRange {
    const Node* node;
    Path path;
    int start;
    int end;
};

// The parts of every text node inside the selection, in reading order.
std::vector<TextRange> textRangesIn(const Document& document, const Selection& selection);
// The parts that marks and other text attributes set on the selection go on: those of textRangesIn, each
// widened to take in whole every run of verbatim source (Delta::kVerbatimKey) it reaches into, so that a
// mark goes around source text, never inside it.
std::vector<TextRange> markableRangesIn(const Document& document, const Selection& selection);

namespace editing {

enum class Unit { character, word };

bool insertText(EditorState& state, const QString& text);
// What typing `text` at a caret in a block inserts, and the caret's offset in it: the text itself, but in a
// list item, on the empty line that parts two of its paragraphs, a paragraph of its own between them (the
// text with a line feed on each side, so that a blank line stays above and below it).
std::pair<QString, int> typedText(const Node& node, int offset, const QString& text);
// A line break inside the block's text (Shift+Enter); handled without a change in a table cell.
bool insertSoftBreak(EditorState& state);
bool deleteSelection(EditorState& state);
bool deleteBackward(EditorState& state, Unit unit = Unit::character,
                    const QSet<QString>& lineBlockTypes = {QStringLiteral("code"), QStringLiteral("raw")});
bool deleteForward(EditorState& state, Unit unit = Unit::character,
                   const QSet<QString>& lineBlockTypes = {QStringLiteral("code"), QStringLiteral("raw")});
// Enter; in a table cell it only removes a selection.
bool splitBlock(EditorState& state);
// Tab and Shift+Tab in a block of lines (code): indentUnit spaces in front of every line the selection
// touches, or up to that many spaces (or one tab) taken from the front of each. A selection that ends at
// the start of a line does not touch it; a blank line among several is not indented.
bool indentLines(EditorState& state, bool backward, int indentUnit = 2);
// A new empty paragraph after the top-level block holding path, with the caret in it.
bool addParagraphAfter(EditorState& state, const Path& path);
// Whether the writer goes on below the top-level block in a block of its own (paragraph, heading, quote,
// list item) rather than needing a paragraph added after it (code, table, divider, image, others).
bool continuesAsText(const Node& block);
// Nests the list item at the caret under its previous sibling item / moves it out one level. A numbered
// item that then begins a list of its own counts from 1.
bool indentListItem(EditorState& state);
bool outdentListItem(EditorState& state);
// Bold, italic and the like: on a range (markableRangesIn), sets the mark on all of it unless all of it
// has it already (then removes it); at a collapsed caret, flips the pending style for the next typed text.
bool toggleMark(EditorState& state, const QString& key);
// Whether the mark is on for text typed at the caret (pending style included) or on every part of the
// selected text.
bool isMarkActive(const EditorState& state, const QString& key);
// Selects from the first to the last text position (also when not editable).
bool selectAll(EditorState& state);
// Gives the block at the caret another type, keeping its text and setting exactly these other attributes.
bool turnBlockInto(EditorState& state, const QString& type, const Attributes& attributes = {});
// Inserts a block after the top-level block at the caret; the selection stays.
bool insertBlockAfter(EditorState& state, NodePtr node);

// Removes a selection's content inside a transaction; answers the caret position afterwards.
Position deleteRange(Transaction& transaction, const Selection& selection);
// The attributes a text typed at a position takes: those of the character before it (but for the
// run-bound ones at a run's end, Delta::typingAttributesAt), with the pending style applied.
Attributes typingAttributes(const EditorState& state, const Node& node, int offset);
// The attributes of the first selected character when the selection is a range of text (typed text
// replacing it keeps them), with the pending style applied; none for a collapsed caret or a block.
std::optional<Attributes> replacedAttributes(const EditorState& state);

} // namespace editing
} // namespace velumo::kit::richtext
