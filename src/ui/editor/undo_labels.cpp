/*
 * Turns undo steps into tooltip wording. For the rich-text editor, the top item of the undo or
 * redo stack is boiled down by describeOperations to one ChangeDesc, which holds a kind and the
 * affected text. describeChange then picks the phrase for that kind from the given text table, and
 * the tooltip functions wrap it. Everything is computed from the arguments, and no state is kept
 * between calls.
 */
#include "ui/editor/undo_labels.h"

#include "kit/richtext/model/editor_state.h"
#include "l10n/l.h"

namespace velumo {

namespace rt = kit::richtext;

namespace {

// Tighter than the default snippet length, because a replacement shows two snippets in one
// tooltip.
constexpr int kReplaceSnippet = 10;

// The plain text of a "delta" attribute value; none for anything that is not attributed text.
std::optional<QString> deltaText(const rt::Value& value)
{
    // Delta::fromValue is given lists only; anything else counts as having no text to compare.
    if (!value.isList())
        return std::nullopt;
    return rt::Delta::fromValue(value).plainText();
}

QString nodeText(const rt::Node& node)
{
    return node.hasDelta() ? node.delta().plainText() : QString();
}

} // namespace

QString describeChange(const L& texts, const std::optional<ChangeDesc>& change)
{
    if (!change)
        return texts.changeEdit();
    switch (change->kind) {
    case ChangeKind::insert: return texts.changeTyping(changeSnippet(change->inserted));
    case ChangeKind::delete_: return texts.changeDeleting(changeSnippet(change->removed));
    case ChangeKind::replace:
        return texts.changeReplacing(changeSnippet(change->removed, kReplaceSnippet),
                                     changeSnippet(change->inserted, kReplaceSnippet));
    case ChangeKind::format: return texts.changeFormatting();
    case ChangeKind::insertBlock: return texts.changeNewParagraph();
    case ChangeKind::deleteBlock: return texts.changeDeletingParagraph();
    case ChangeKind::other: return texts.changeEdit();
    }
    // Each kind above returns, so a new ChangeKind needs its own case: running on to here is
    // undefined behaviour.
    Q_UNREACHABLE();
}

QString undoTooltip(const L& texts, const std::optional<ChangeDesc>& change)
{
    return texts.undoTooltip(describeChange(texts, change));
}

QString redoTooltip(const L& texts, const std::optional<ChangeDesc>& change)
{
    return texts.redoTooltip(describeChange(texts, change));
}

// Collects text over all operations first and picks the kind afterwards. Text outranks block
// counts, and block counts outrank formatting, so a pasted paragraph with text is described by its
// text.
ChangeDesc describeOperations(const QList<rt::Operation>& operations)
{
    QString inserted;
    QString removed;
    int insertedBlocks = 0;
    int deletedBlocks = 0;
    bool formatting = false;
    for (const rt::Operation& operation : operations) {
        if (std::holds_alternative<rt::UpdateType>(operation)) {
            formatting = true;
        } else if (const auto* update = std::get_if<rt::UpdateAttributes>(&operation)) {
            const std::optional<QString> before = deltaText(update->oldAttributes.value(QStringLiteral("delta")));
            const std::optional<QString> after = deltaText(update->newAttributes.value(QStringLiteral("delta")));
            // Equal plain text on both sides means that only the styling inside the delta differs.
            if (!before || !after || *before == *after) {
                formatting = true;
            } else {
                const ChangeDesc text = describeTextChange(*before, *after);
                inserted += text.inserted;
                removed += text.removed;
            }
            for (const auto& entry : update->newAttributes) {
                if (entry.first != QLatin1String("delta"))
                    formatting = true;
            }
        } else if (const auto* deletion = std::get_if<rt::DeleteNodes>(&operation)) {
            for (const rt::NodeSnapshot& node : deletion->nodes)
                removed += nodeText(*node);
            deletedBlocks += int(deletion->nodes.size());
        } else if (const auto* insertion = std::get_if<rt::InsertNodes>(&operation)) {
            for (const rt::NodeSnapshot& node : insertion->nodes)
                inserted += nodeText(*node);
            insertedBlocks += int(insertion->nodes.size());
        }
    }
    // Text that merely moved is no text change. Splitting "ab|cd" removes "cd" from one block and
    // inserts a block holding "cd": both strings are "cd", they cancel, and one inserted block
    // against none gives insertBlock. Joining the two again gives deleteBlock.
    if (inserted == removed) {
        inserted.clear();
        removed.clear();
    }
    if (inserted.isEmpty() || removed.isEmpty()) {
        if (!inserted.isEmpty())
            return {ChangeKind::insert, inserted, {}};
        if (!removed.isEmpty())
            return {ChangeKind::delete_, {}, removed};
        if (insertedBlocks > deletedBlocks)
            return {ChangeKind::insertBlock, {}, {}};
        if (deletedBlocks > insertedBlocks)
            return {ChangeKind::deleteBlock, {}, {}};
        // Blocks swapped one for one, with no text left over, count as formatting.
        if (formatting || insertedBlocks > 0)
            return {ChangeKind::format, {}, {}};
        return {ChangeKind::other, {}, {}};
    }
    // The comparison serves only as a test here; the result carries the whole collected texts.
    if (describeTextChange(removed, inserted).kind != ChangeKind::other)
        return {ChangeKind::replace, inserted, removed};
    return {ChangeKind::other, {}, {}};
}

std::optional<ChangeDesc> wysiwygUndoChange(const rt::EditorState& state)
{
    const QList<rt::UndoItem>& stack = state.undoManager().undoStack();
    if (stack.isEmpty())
        return std::nullopt;
    return describeOperations(stack.last().operations);
}

std::optional<ChangeDesc> wysiwygRedoChange(const rt::EditorState& state)
{
    const QList<rt::UndoItem>& stack = state.undoManager().redoStack();
    if (stack.isEmpty())
        return std::nullopt;
    // The redo item describes the way back, so it is inverted first: typing that was undone reads
    // as typing again, not as deleting.
    return describeOperations(rt::UndoManager::inverted(stack.last().operations));
}

} // namespace velumo
