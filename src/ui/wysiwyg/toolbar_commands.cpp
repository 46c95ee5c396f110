/*
 * Answers what the toolbar shows for the current selection and carries out its commands on an
 * EditorState. Marks, sizes and colours go through formatSelection, where a null value stands for
 * no mark; dividers, tables and images go through insertAfterSelection. Changes of block type are
 * left to turnInto, except that codeBlock rebuilds the blocks itself when it gathers selected
 * text. Edits made here are collected in one transaction and applied at the end, and without a
 * selection to act on the document is left alone. Nothing is kept between calls: the state holds
 * it all.
 */
#include "ui/wysiwyg/toolbar_commands.h"

#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/editing.h"
#include "l10n/l.h"
#include "ui/wysiwyg/wysiwyg_commands.h"

#include <cmath>

namespace velumo {

namespace rt = kit::richtext;

namespace {

const QString kDelta = QStringLiteral("delta");
const QString kCode = QStringLiteral("velumo_code");
const QString kParagraph = QStringLiteral("paragraph");
// The value of this mark is the link's target text rather than a true flag, which is why hasMark
// accepts more than booleans.
const QString kWiki = QStringLiteral("wiki");
const QString kFontSize = QStringLiteral("font_size");
const QString kFontColor = QStringLiteral("font_color");

// Anything but null and false counts as set, so a link target or a font size is a mark as much as
// true is.
bool hasMark(const rt::Attributes& attributes, const QString& key)
{
    const rt::Value& value = attributes.value(key);
    return !value.isNull() && !(value.isBool() && !value.isTrue());
}

// A selection handed in wins over the state's own, so a caller can format a range that is no
// longer selected.
std::optional<rt::Selection> selectionOr(const rt::EditorState& state, std::optional<rt::Selection> given)
{
    return given ? given : state.selection();
}

// Merges attributes into every selected part of text (source text only as a whole), as one transaction.
void formatSelection(rt::EditorState& state, const std::optional<rt::Selection>& selection,
                     const rt::Attributes& attributes)
{
    if (!selection)
        return;
    rt::Transaction transaction = state.transaction();
    for (const rt::TextRange& range : rt::markableRangesIn(state.document(), *selection)) {
        if (range.end > range.start)
            transaction.formatText(range.path, range.start, range.end - range.start, attributes);
    }
    // If there was nothing to mark, as in empty blocks, the transaction is empty and is not
    // applied.
    if (!transaction.isEmpty())
        state.apply(transaction);
}

// The nodes from the selection's first to its last block in document order (each before its children).
QList<const rt::Node*> selectedBlocks(const rt::Document& document, const rt::Selection& normal)
{
    QList<const rt::Node*> out;
    // Answers false once a block lies past the end, and each level passes that on, so the whole
    // walk stops there. With start [1] and end [3] among childless blocks, [0] is passed over,
    // [1], [2] and [3] are taken, and [4] ends it. A block before the start is still descended
    // into, because the start can lie among its children.
    std::function<bool(const rt::Node&)> visit = [&](const rt::Node& node) {
        for (const rt::NodePtr& child : node.children()) {
            const rt::Path path = child->path();
            if (rt::comparePaths(path, normal.end.path) > 0)
                return false;
            if (rt::comparePaths(normal.start.path, path) <= 0)
                out.append(child.get());
            if (!visit(*child))
                return false;
        }
        return true;
    };
    visit(document.root());
    return out;
}

// Where a block goes that is inserted after the block at the selection's end: after it, or after the
// table that holds it.
std::optional<rt::Path> insertionPath(const rt::EditorState& state)
{
    if (!state.selection())
        return std::nullopt;
    rt::Path path = state.selection()->end.path;
    if (!state.document().nodeAt(path) || path.isEmpty())
        return std::nullopt;
    // Ancestors are tried from the outermost inwards, so a table inside a table counts as part of
    // the outer one. With a table at [2] and the selection ending in [2,1,0,0], the path is cut to
    // [2] and the new block goes to [3].
    for (int length = 1; length <= path.size(); ++length) {
        const rt::Node* ancestor = state.document().nodeAt(path.mid(0, length));
        if (ancestor && ancestor->type() == QLatin1String("table")) {
            path = path.mid(0, length);
            break;
        }
    }
    return rt::pathWithOffset(path, 1);
}

bool insertAfterSelection(rt::EditorState& state, rt::NodePtr node)
{
    const std::optional<rt::Path> path = insertionPath(state);
    if (!path)
        return false;
    rt::Transaction transaction = state.transaction();
    transaction.insertNode(*path, std::move(node));
    state.apply(transaction);
    return true;
}

// Takes the attributes by value and replaces only the text, so a block split off from another
// keeps its remaining attributes, such as a heading's level.
rt::NodePtr textBlock(const QString& type, rt::Attributes attributes, const rt::Delta& delta)
{
    attributes.set(kDelta, delta.toValue());
    return rt::Node::create(type, attributes);
}

} // namespace

// The selection is used as it stands, not normalized: after a backward selection, this is the
// block nearer the start of the document.
const rt::Node* currentBlock(const rt::EditorState& state)
{
    return state.selection() ? state.document().nodeAt(state.selection()->end.path) : nullptr;
}

// At a caret this tells whether typed text would get the mark; over a selection, whether each run
// of markable text has it. One unmarked run makes the answer false, so toggleWikiLink then marks
// the whole selection instead of clearing it.
bool markActive(const rt::EditorState& state, const QString& key)
{
    if (!state.selection())
        return false;
    const rt::Selection selection = state.selection()->normalized();
    if (selection.isCollapsed()) {
        // A style toggled at the caret comes first, even when it was toggled off: after
        // insertWikiLink the caret touches the link, yet the mark reads as inactive.
        if (state.toggledStyle().contains(key))
            return hasMark(state.toggledStyle(), key);
        // What text typed here takes: links and inline code end with their run.
        const rt::Node* node = state.document().nodeAt(selection.start.path);
        return node && node->hasDelta() && hasMark(rt::editing::typingAttributes(state, *node, selection.start.offset), key);
    }
    bool any = false;
    for (const rt::TextRange& range : rt::markableRangesIn(state.document(), selection)) {
        const rt::Delta part = range.node->delta().slice(range.start, range.end);
        for (const rt::TextInsert& insert : part.inserts()) {
            if (!hasMark(insert.attributes, key))
                return false;
            any = true;
        }
    }
    // Stays false when the selection held no markable text, so an empty range does not pass as
    // marked.
    return any;
}

// Gives the size of the first run in the range that carries one; runs without a size are passed
// over. Selections across several blocks, and text with no size of its own, read as 1.0.
double currentScale(const rt::EditorState& state)
{
    if (!state.selection() || !state.selection()->isSingleNode())
        return 1.0;
    const rt::Selection selection = state.selection()->normalized();
    const rt::Node* node = state.document().nodeAt(selection.start.path);
    if (!node)
        return 1.0;
    // At a caret, the character before it (the first one at the start of the block).
    int from = selection.start.offset;
    int to = selection.end.offset;
    // A caret at 5 looks at the range 4 to 5, one at 0 at the range 0 to 1, so there is one
    // character to test.
    if (from == to) {
        from = std::max(0, from - 1);
        to = from + 1;
    }
    int at = 0;
    const rt::Delta delta = node->delta();
    for (const rt::TextInsert& insert : delta.inserts()) {
        const int end = at + int(insert.text.size());
        // Half-open ranges overlap: for the range 4 to 5, a run over 0 to 3 is passed by and the
        // next one, over 3 to 6, is hit.
        if (at < to && end > from) {
            if (const std::optional<double> size = insert.attributes.value(kFontSize).number())
                return *size / kBodyFontSize;
        }
        at = end;
    }
    return 1.0;
}

void setFontScale(rt::EditorState& state, double scale, std::optional<rt::Selection> selection)
{
    // Normal size is stored as no attribute instead of as the body size. Other scales are stored
    // multiplied by kBodyFontSize, which currentScale divides out again.
    const rt::Value value = scale == 1.0 ? rt::Value() : rt::Value(scale * kBodyFontSize);
    formatSelection(state, selectionOr(state, selection), {{kFontSize, value}});
}

void setTextColor(rt::EditorState& state, const std::optional<QString>& hex, std::optional<rt::Selection> selection)
{
    // The first character is dropped unseen, so the colour must come with its leading "#":
    // "#336699" is stored as "0xff336699".
    const rt::Value value = hex ? rt::Value(QStringLiteral("0xff") + hex->mid(1)) : rt::Value();
    formatSelection(state, selectionOr(state, selection), {{kFontColor, value}});
}

void toggleBlock(rt::EditorState& state, const QString& type, const rt::Attributes& extra)
{
    const rt::Node* block = currentBlock(state);
    if (!block)
        return;
    // Only the type is compared, not `extra`: a block that already has the type becomes a
    // paragraph even if the attributes asked for differ.
    if (block->type() == type)
        turnInto(state, kParagraph);
    else
        turnInto(state, type, extra);
}

// Turns selected text from one or more blocks into a single code block, one line for each block,
// and keeps what lies outside the selection as blocks before and after it. With a bare caret, a
// selection that starts in a code block, or blocks that cannot be joined, it toggles the current
// block instead.
void codeBlock(rt::EditorState& state)
{
    if (!state.selection())
        return;
    const rt::Attributes language{{QStringLiteral("language"), QString()}};
    const rt::Selection selection = state.selection()->normalized();
    const QList<const rt::Node*> blocks = selection.isCollapsed() ? QList<const rt::Node*>()
                                                                  : selectedBlocks(state.document(), selection);
    bool gather = !blocks.isEmpty() && blocks.first()->type() != kCode;
    for (const rt::Node* block : blocks) {
        // A block with children would lose them (or take part of its subtree along): toggle instead.
        gather = gather && block->parent() == blocks.first()->parent() && block->hasDelta()
                 && block->childCount() == 0;
    }
    if (!gather) {
        toggleBlock(state, kCode, language);
        return;
    }

    const rt::Node& first = *blocks.first();
    const rt::Node& last = *blocks.last();
    QStringList parts;
    for (const rt::Node* block : blocks) {
        const rt::Delta delta = block->delta();
        // The first block is cut at the selection's start and the last at its end; a single block
        // gets both cuts. Selecting from 6 in "Hello world" to 3 in "foo bar" gives "world" and
        // "foo", joined to "world\nfoo".
        const int from = block == &first ? std::clamp(selection.start.offset, 0, delta.length()) : 0;
        const int to = block == &last ? std::clamp(selection.end.offset, 0, delta.length()) : delta.length();
        parts.append(delta.slice(from, std::max(from, to)).plainText());
    }
    const QString code = parts.join(QLatin1Char('\n'));

    const rt::Delta firstDelta = first.delta();
    const rt::Delta head = firstDelta.slice(0, selection.start.offset);
    int headEnd = head.length();
    const QString headText = head.plainText();
    // Space next to the cut is dropped: "Hello " leaves "Hello", and " bar" after the selection
    // leaves "bar". A remainder of nothing but space gives no block, so selecting whole blocks
    // leaves just the code.
    while (headEnd > 0 && headText.at(headEnd - 1).isSpace())
        --headEnd;
    const rt::Delta lastDelta = last.delta();
    const rt::Delta tail = lastDelta.slice(selection.end.offset, lastDelta.length());
    int tailStart = 0;
    const QString tailText = tail.plainText();
    while (tailStart < tailText.size() && tailText.at(tailStart).isSpace())
        ++tailStart;

    rt::NodeList nodes;
    if (headEnd > 0)
        nodes.push_back(textBlock(first.type(), first.attributes(), head.slice(0, headEnd)));
    const int codeIndex = int(nodes.size());
    nodes.push_back(textBlock(kCode, language, rt::Delta(code)));
    if (tailStart < tail.length())
        nodes.push_back(textBlock(last.type(), last.attributes(), tail.slice(tailStart, tail.length())));

    const rt::Path at = first.path();
    const int inserted = int(nodes.size());
    rt::Transaction transaction = state.transaction();
    // The new nodes go in front of the old ones, which shifts those along. With three new nodes at
    // [4], two old blocks move to [7] and [8], which is where the deletion starts. The caret goes
    // to the end of the code, at [5] here because a block precedes it.
    transaction.insertNodes(at, std::move(nodes));
    transaction.deleteNodes(rt::pathWithOffset(at, inserted), int(blocks.size()));
    transaction.setAfterSelection(rt::Selection::collapsed({rt::pathWithOffset(at, codeIndex), int(code.size())}));
    state.apply(transaction);
}

// The name serves as both the shown text and the target. It goes in at the selection's end and
// replaces nothing, so selected text stays. Refused for an empty name and in a block that holds no
// text.
bool insertWikiLink(rt::EditorState& state, const QString& name)
{
    const rt::Node* block = currentBlock(state);
    if (!block || !block->hasDelta() || name.isEmpty())
        return false;
    const rt::Position caret = state.selection()->end;
    rt::Transaction transaction = state.transaction();
    transaction.insertText(caret.path, caret.offset, name, {{kWiki, name}});
    transaction.setAfterSelection(rt::Selection::collapsed({caret.path, caret.offset + int(name.size())}));
    state.apply(transaction);
    // What is typed next follows the link instead of lengthening its text.
    state.setToggledStyle(kWiki, false);
    return true;
}

bool toggleWikiLink(rt::EditorState& state)
{
    if (!state.selection() || state.selection()->isCollapsed())
        return false;
    // Cleared only when the whole selection is linked already; a partly linked one is linked anew,
    // to its full text.
    if (markActive(state, kWiki)) {
        formatSelection(state, state.selection(), {{kWiki, rt::Value()}});
        return true;
    }
    QString text;
    // The pieces are joined with nothing between them and trimmed only at the ends, so " My page "
    // links to "My page". A selection of nothing but space has no target and is refused.
    for (const rt::TextRange& range : rt::textRangesIn(state.document(), *state.selection()))
        text += range.node->delta().slice(range.start, range.end).plainText();
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    formatSelection(state, state.selection(), {{kWiki, text}});
    return true;
}

bool insertDivider(rt::EditorState& state)
{
    return insertAfterSelection(state, rt::Node::create(QStringLiteral("divider")));
}

bool insertTable(rt::EditorState& state, const QStringList& headers)
{
    // The table is built by columns, each with its header above one empty cell: three headers give
    // three columns and two rows.
    std::vector<rt::NodeList> columns;
    for (const QString& header : headers) {
        rt::NodeList column;
        column.push_back(rt::paragraphNode(rt::Delta(header)));
        column.push_back(rt::paragraphNode());
        columns.push_back(std::move(column));
    }
    return insertAfterSelection(state, rt::tableNode(std::move(columns)));
}

bool insertImage(rt::EditorState& state, const QString& link, const QString& path)
{
    // Two places are kept for the picture: "url" is the file the editor shows, "src" the source by
    // which the page refers to it. collectImages reads the same pair when nodes are copied.
    return insertAfterSelection(state, rt::Node::create(QStringLiteral("image"), {{QStringLiteral("url"), path},
                                                                                   {QStringLiteral("src"), link},
                                                                                   {QStringLiteral("alt"), QString()}}));
}

QString paragraphStyleLabel(const L& texts, const rt::Node* block)
{
    if (!block)
        return texts.headingBody();
    if (block->type() == QLatin1String("heading")) {
        const std::optional<double> level = block->attribute(QStringLiteral("level")).number();
        // A heading without a numeric level is labelled as level 1.
        return texts.headingLevel(level ? int(*level) : 1);
    }
    if (block->type() == QLatin1String("quote"))
        return texts.quote();
    if (block->type() == kCode)
        return texts.codeBlock();
    return texts.headingBody();
}

// The normal entry has to be exactly 1.0, because setFontScale tests for that value without
// tolerance when it clears the size.
QList<FontSizeEntry> fontSizeEntries(const L& texts)
{
    return {{0.875, texts.fontSizeSmall()},
            {1.0, texts.fontSizeNormal()},
            {1.25, texts.fontSizeLarge()},
            {1.5, texts.fontSizeExtraLarge()}};
}

QString fontSizeLabel(const L& texts, double scale)
{
    // The scale may come from multiplying and dividing by the body size, so a tiny rounding
    // difference still matches. A size outside the list, such as 1.1, is shown as normal.
    for (const FontSizeEntry& entry : fontSizeEntries(texts))
        if (std::abs(entry.scale - scale) < 1e-9)
            return entry.label;
    return texts.fontSizeNormal();
}

} // namespace velumo
