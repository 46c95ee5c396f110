// The block phase of CommonMark: for every line, match the open containers, open new blocks, then add the
// rest of the line to the innermost block. Tab stops are 4 columns; a tab may be consumed in part.

#include "kit/markdown/block_parser_p.h"

#include "kit/markdown/chars_p.h"
#include "kit/markdown/entities_p.h"
#include "kit/markdown/html_scan_p.h"
#include "kit/markdown/table_p.h"

namespace velumo::kit::markdown {

namespace {

constexpr int kTabStop = 4;
constexpr int kCodeIndent = 4;
// Containers nested deeper than this are not opened; their markers stay text. Keeps the tree (and every
// recursive walk over it) shallow on pathological input.
constexpr int kMaxDepth = 100;

// Leaf types fall into the default branch and hold nothing, which is what makes addChild climb out
// of them. A list takes items and nothing else, and an item fits only in a list, so an item is
// added right after its list has been found or created.
bool canContain(BlockType parent, BlockType child)
{
    switch (parent) {
    case BlockType::document:
    case BlockType::blockQuote:
    case BlockType::item:
        return child != BlockType::item;
    case BlockType::list:
        return child == BlockType::item;
    default:
        return false;
    }
}

// A table is left out because openNewBlocks returns directly when it starts one, before this test
// is reached.
bool acceptsLines(BlockType type)
{
    return type == BlockType::paragraph || type == BlockType::codeBlock || type == BlockType::htmlBlock;
}

int depthOf(const Block* block)
{
    int depth = 0;
    for (; block->parent; block = block->parent)
        ++depth;
    return depth;
}

// Whether a block ends with a blank line, looking into the last item of lists.
bool endsWithBlankLine(const Block* block)
{
    // Only lists and items are descended into; another block type answers with its own flag. For a
    // list whose last item ends in a paragraph followed by a blank line, the walk goes list, item,
    // paragraph and finds the flag there. An empty list or item ends the walk with a null child
    // and gives false.
    while (block) {
        if (block->lastLineBlank)
            return true;
        if (block->type != BlockType::list && block->type != BlockType::item)
            return false;
        block = block->lastChild();
    }
    return false;
}

// Holds the tree and the cursor into the current line. The open blocks form one chain from m_root
// through last children down to m_tip. For each line, matchOpenBlocks walks down that chain,
// openNewBlocks adds blocks below the last match, and addText closes what was not continued and
// stores the text. Old blocks therefore stay open while new ones are being added, because a line
// that opens nothing may still be a lazy continuation of the old paragraph. An object serves for
// one run, since run gives its root away.
class BlockParser {
public:
    explicit BlockParser(ReferenceMap& references)
        : m_references(references), m_root(std::make_unique<Block>()), m_tip(m_root.get())
    {
    }

    std::unique_ptr<Block> run(const QStringList& lines)
    {
        for (const QString& line : lines) {
            processLine(line);
            ++m_lineNumber;
        }
        // Input may end with blocks still open. They are closed from the innermost outwards, so a
        // paragraph's definitions are taken out before its ancestors close; the root has no
        // parent, so its finalize returns null and ends the loop.
        while (m_tip)
            m_tip = finalize(m_tip);
        return std::move(m_root);
    }

private:
    // Past the end this gives a null character, which equals no marker, so the scanning loops stop
    // there without a bounds check of their own. Where the end of the line has a meaning, the code
    // compares with m_line.size() instead.
    QChar peek(int pos) const { return pos < m_line.size() ? m_line.at(pos) : QChar(); }

    // Looks ahead without moving the offset. m_indent, m_blank and m_firstNonspace describe the
    // offset at the time of the call, so they must be refreshed after advanceOffset before they
    // are used for the new position.
    void findFirstNonspace()
    {
        // Tab width depends on the real column, not on the offset. After "> " the column is 2, so
        // a tab that follows spans 4 - 2 = 2 columns and gives an indent of 2, not 4. The same sum
        // gives the remaining width of a partly consumed tab.
        int charsToTab = kTabStop - (m_column % kTabStop);
        m_firstNonspace = m_offset;
        m_firstNonspaceColumn = m_column;
        for (;;) {
            const QChar c = peek(m_firstNonspace);
            if (c == QLatin1Char(' ')) {
                ++m_firstNonspace;
                ++m_firstNonspaceColumn;
                if (--charsToTab == 0)
                    charsToTab = kTabStop;
            } else if (c == QLatin1Char('\t')) {
                ++m_firstNonspace;
                m_firstNonspaceColumn += charsToTab;
                charsToTab = kTabStop;
            } else {
                break;
            }
        }
        m_indent = m_firstNonspaceColumn - m_column;
        m_blank = m_firstNonspace >= m_line.size();
    }

    // Moves by columns or by characters. The two differ only at tabs: by characters a tab counts
    // as one step, by columns it may be split. The loop stops at the end of the line, so too large
    // a count does no harm.
    void advanceOffset(int count, bool columns)
    {
        while (count > 0 && m_offset < m_line.size()) {
            if (m_line.at(m_offset) == QLatin1Char('\t')) {
                const int charsToTab = kTabStop - (m_column % kTabStop);
                if (columns) {
                    // With ">\tfoo" the tab starts at column 1 and spans 3 columns. Taking one
                    // column leaves the offset on the tab, moves the column to 2 and sets
                    // m_partialTab; restOfLine then yields two spaces and "foo".
                    m_partialTab = charsToTab > count;
                    const int advance = std::min(count, charsToTab);
                    m_column += advance;
                    m_offset += m_partialTab ? 0 : 1;
                    count -= advance;
                } else {
                    m_partialTab = false;
                    m_column += charsToTab;
                    ++m_offset;
                    --count;
                }
            } else {
                m_partialTab = false;
                ++m_offset;
                ++m_column;
                --count;
            }
        }
    }

    // The rest of the line from the offset, with a partly consumed tab given as its remaining columns.
    QString restOfLine()
    {
        QString text;
        int from = m_offset;
        if (m_partialTab) {
            ++from;
            text.fill(QLatin1Char(' '), kTabStop - (m_column % kTabStop));
        }
        text += QStringView(m_line).mid(from);
        return text;
    }

    void addLine(Block* block)
    {
        block->content += restOfLine();
        // Each stored line ends with a newline, the last one included. startTable and the trimming
        // of indented code count on this when they search backwards for the start of the last
        // line.
        block->content += QLatin1Char('\n');
    }

    Block* addChild(Block* parent, BlockType type)
    {
        // A parent that cannot hold the new type is closed and its parent tried. A paragraph thus
        // ends when a quote starts below it, and a list ends when something other than an item
        // follows. The document accepts each type but an item, so the climb stops there at the
        // latest.
        while (!canContain(parent->type, type))
            parent = finalize(parent);
        auto child = std::make_unique<Block>();
        child->type = type;
        child->parent = parent;
        child->startLine = m_lineNumber;
        Block* raw = child.get();
        parent->children.push_back(std::move(child));
        return raw;
    }

    // Takes an emptied paragraph out of the tree. It is kept alive until the parse ends, since the line
    // being processed may still hold pointers to it.
    void removeChild(Block* parent, Block* child)
    {
        for (auto it = parent->children.end(); it != parent->children.begin();) {
            --it;
            if (it->get() == child) {
                m_removed.push_back(std::move(*it));
                parent->children.erase(it);
                return;
            }
        }
    }

    // Closes a block and answers its parent.
    Block* finalize(Block* block)
    {
        Block* parent = block->parent;
        block->open = false;
        switch (block->type) {
        case BlockType::paragraph: {
            // Link reference definitions are recognised only here and in convertToSetextHeading,
            // once the paragraph's text is complete. They are cut from the front, and a paragraph
            // made up of nothing else leaves the tree.
            const int used = parseReferenceDefinitions(block->content, m_references);
            if (used > 0)
                block->content.remove(0, used);
            if (trimSpacesTabs(block->content).isEmpty())
                removeChild(parent, block);
            break;
        }
        case BlockType::codeBlock:
            if (!block->fenced) {
                // Trailing blank lines are not part of indented code.
                QString& text = block->content;
                int end = text.size();
                while (end > 0) {
                    // Starting at end - 2 skips the newline that closes the line under test and
                    // finds the one before it; for the first line the search gives -1, hence a
                    // start of 0. Indented code opens only on a line with text, so its first line
                    // is at least two characters long and the index does not turn negative.
                    int lineStart = text.lastIndexOf(QLatin1Char('\n'), end - 2) + 1;
                    if (!trimSpacesTabs(QStringView(text).mid(lineStart, end - lineStart)).isEmpty())
                        break;
                    end = lineStart;
                }
                text.truncate(end);
            }
            break;
        case BlockType::list: {
            // A list is loose when a blank line separates two items or two direct children of one
            // item. "- a", blank, "- b" is loose through the first item's flag; "- a", blank, "
            // b" through the flag of the paragraph "a". A blank line after the last child of the
            // last item does not count, since it lies behind the list.
            block->tight = true;
            for (size_t i = 0; i < block->children.size() && block->tight; ++i) {
                const Block* item = block->children[i].get();
                const bool lastItem = i + 1 == block->children.size();
                if (item->lastLineBlank && !lastItem) {
                    block->tight = false;
                    break;
                }
                for (size_t j = 0; j < item->children.size(); ++j) {
                    const bool lastSub = j + 1 == item->children.size();
                    if (endsWithBlankLine(item->children[j].get()) && (!lastItem || !lastSub)) {
                        block->tight = false;
                        break;
                    }
                }
            }
            break;
        }
        default:
            break;
        }
        return parent;
    }

    // Step 1: which open blocks does the line continue? Answers the last matched container, or null when
    // the line was used up (a closing code fence).
    Block* matchOpenBlocks(bool& allMatched)
    {
        Block* container = m_root.get();
        allMatched = true;
        while (Block* last = container->lastChild()) {
            // A closed last child cannot be continued, so the chain of open blocks ends here.
            if (!last->open)
                break;
            container = last;
            findFirstNonspace();
            bool matched = true;
            switch (container->type) {
            case BlockType::blockQuote:
                if (m_indent < kCodeIndent && peek(m_firstNonspace) == QLatin1Char('>')) {
                    // Counted in columns, since m_indent is one: the indent, then one for the ">".
                    // One following blank belongs to the marker, and of a tab only a single column
                    // is taken.
                    advanceOffset(m_indent + 1, true);
                    if (isSpaceOrTab(peek(m_offset)))
                        advanceOffset(1, true);
                } else {
                    matched = false;
                }
                break;
            case BlockType::item:
                // Content must reach the column where the item's text began. For "1. foo" the
                // marker offset is 0 and the padding 3, so a next line needs three columns. A
                // blank line with less indent still continues the item, but not when the item has
                // no content yet: a marker on its own followed by a blank line ends the item.
                if (m_indent >= container->markerOffset + container->padding)
                    advanceOffset(container->markerOffset + container->padding, true);
                else if (m_blank && !container->children.empty())
                    advanceOffset(m_firstNonspace - m_offset, false);
                else
                    matched = false;
                break;
            case BlockType::codeBlock:
                if (container->fenced) {
                    if (m_indent < kCodeIndent && isClosingFence(container)) {
                        // The closing fence is not content. The tip moves to the parent here
                        // because processLine returns at once on null, skipping the steps that
                        // would set it.
                        m_tip = finalize(container);
                        return nullptr;
                    }
                    // Strips at most as many columns as the opening fence was indented. With a
                    // fence at 2, a line with 5 spaces keeps 3 and a line with 1 space keeps none.
                    for (int i = container->fenceOffset; i > 0 && isSpaceOrTab(peek(m_offset)); --i)
                        advanceOffset(1, true);
                } else if (m_indent >= kCodeIndent) {
                    advanceOffset(kCodeIndent, true);
                } else if (m_blank) {
                    advanceOffset(m_firstNonspace - m_offset, false);
                } else {
                    matched = false;
                }
                break;
            case BlockType::heading:
            case BlockType::thematicBreak:
                matched = false;
                break;
            case BlockType::htmlBlock:
                // Kinds 6 and up end at a blank line. The lower kinds run across blank lines until
                // htmlBlockEnds reports their end in addText.
                matched = !(m_blank && container->htmlKind >= 6);
                break;
            case BlockType::paragraph:
            case BlockType::table:
                matched = !m_blank;
                break;
            default:
                break;
            }
            if (!matched) {
                // The first block that fails stops the walk, and its parent is the last match. The
                // blocks below stay open for now; addText decides whether they close.
                container = container->parent;
                allMatched = false;
                break;
            }
        }
        return container;
    }

    bool isClosingFence(const Block* code) const
    {
        int i = m_firstNonspace;
        int run = 0;
        while (peek(i) == code->fenceChar) {
            ++i;
            ++run;
        }
        // A closing fence may be longer than the opening one but not shorter, so three backticks
        // inside a block opened with four are content. Only blanks may follow it.
        if (run < code->fenceLength)
            return false;
        while (isSpaceOrTab(peek(i)))
            ++i;
        return i >= m_line.size();
    }

    // An ATX heading at the first non-space: its level, content start and content end.
    bool scanAtxHeading(int& level, QString& content) const
    {
        int i = m_firstNonspace;
        int hashes = 0;
        while (peek(i) == QLatin1Char('#')) {
            ++i;
            ++hashes;
        }
        if (hashes < 1 || hashes > 6 || (i < m_line.size() && !isSpaceOrTab(m_line.at(i))))
            return false;
        QStringView rest = QStringView(m_line).mid(i);
        // Drop the closing sequence: trailing blanks, then "#"s preceded by a blank (or making up all).
        int end = rest.size();
        while (end > 0 && isSpaceOrTab(rest.at(end - 1)))
            --end;
        int hashStart = end;
        while (hashStart > 0 && rest.at(hashStart - 1) == QLatin1Char('#'))
            --hashStart;
        // In "## foo ##" the trailing "##" follows a blank and is dropped, leaving "foo". In "#
        // foo#" it touches the word and stays part of the heading.
        if (hashStart < end && (hashStart == 0 || isSpaceOrTab(rest.at(hashStart - 1))))
            end = hashStart;
        level = hashes;
        content = trimSpacesTabs(rest.mid(0, end)).toString();
        return true;
    }

    bool scanOpeningFence(QChar& fenceChar, int& length, QString& info) const
    {
        const QChar c = peek(m_firstNonspace);
        if (c != QLatin1Char('`') && c != QLatin1Char('~'))
            return false;
        int i = m_firstNonspace;
        while (peek(i) == c)
            ++i;
        length = i - m_firstNonspace;
        if (length < 3)
            return false;
        const QStringView rest = QStringView(m_line).mid(i);
        // A backtick in the rest of the line means inline code such as "``` a ```", so the line
        // stays text. Tilde fences have no such limit.
        if (c == QLatin1Char('`') && rest.contains(QLatin1Char('`')))
            return false;
        fenceChar = c;
        info = unescapeText(trimSpacesTabs(rest));
        return true;
    }

    // Answers the heading level, 1 for "=" and 2 for "-", or 0 when the line is no underline. A
    // single character is enough, but the run must be unbroken: "- -" gives 0.
    int scanSetextUnderline() const
    {
        const QChar c = peek(m_firstNonspace);
        if (c != QLatin1Char('=') && c != QLatin1Char('-'))
            return 0;
        int i = m_firstNonspace;
        while (peek(i) == c)
            ++i;
        while (isSpaceOrTab(peek(i)))
            ++i;
        if (i < m_line.size())
            return 0;
        return c == QLatin1Char('=') ? 1 : 2;
    }

    bool scanThematicBreak() const
    {
        const QChar c = peek(m_firstNonspace);
        if (c != QLatin1Char('*') && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
        int count = 0;
        for (int i = m_firstNonspace; i < m_line.size(); ++i) {
            const QChar d = m_line.at(i);
            if (d == c)
                ++count;
            else if (!isSpaceOrTab(d))
                return false;
        }
        return count >= 3;
    }

    // A list marker at the first non-space; on success the offset stands after the marker and its padding.
    bool parseListMarker(bool interruptsParagraph, Block& data)
    {
        int i = m_firstNonspace;
        const QChar c = peek(i);
        if (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-')) {
            ++i;
            if (i < m_line.size() && !isSpaceOrTab(m_line.at(i)))
                return false;
            data.ordered = false;
            data.marker = c;
        } else if (c.isDigit() && c.unicode() < 0x80) {
            // At most nine digits: a longer number is text (and would not fit an int).
            int start = 0;
            int digits = 0;
            while (peek(i).unicode() >= '0' && peek(i).unicode() <= '9' && digits < 9) {
                start = start * 10 + (peek(i).unicode() - '0');
                ++i;
                ++digits;
            }
            const QChar delimiter = peek(i);
            if (delimiter != QLatin1Char('.') && delimiter != QLatin1Char(')'))
                return false;
            ++i;
            if (i < m_line.size() && !isSpaceOrTab(m_line.at(i)))
                return false;
            // Keeps wrapped prose whole: a paragraph line that begins with "1986." stays text,
            // while "1." may start a list. For the same reason a marker with nothing after it
            // cannot interrupt a paragraph.
            if (interruptsParagraph && start != 1)
                return false;
            data.ordered = true;
            data.start = start;
            data.marker = delimiter;
        } else {
            return false;
        }
        if (interruptsParagraph) {
            int j = i;
            while (isSpaceOrTab(peek(j)))
                ++j;
            if (j >= m_line.size())
                return false;
        }
        const int markerLength = i - m_firstNonspace;
        // Characters up to the marker's end: a tab before it counts as one, however many columns it spans.
        advanceOffset(m_firstNonspace + markerLength - m_offset, false);
        const int savedOffset = m_offset;
        const int savedColumn = m_column;
        const bool savedPartial = m_partialTab;
        // Measures the blanks after the marker in columns, looking no further than needed to tell
        // five or more. "-   foo" has three, so the padding is 1 + 3 = 4.
        int spaces = 0;
        while (spaces <= 5 && isSpaceOrTab(peek(m_offset))) {
            advanceOffset(1, true);
            ++spaces;
        }
        const bool blankItem = m_offset >= m_line.size();
        // Five or more columns mean that the item starts with indented code, so only one belongs
        // to the marker. "-      foo" has six: the position is restored, the padding is 2 and five
        // columns remain, four for the code indent and one as content. An item with no text on its
        // line also gets a padding of marker plus one, whatever blanks trail it.
        if (spaces >= 5 || spaces < 1 || blankItem) {
            data.padding = markerLength + 1;
            m_offset = savedOffset;
            m_column = savedColumn;
            m_partialTab = savedPartial;
            if (spaces > 0)
                advanceOffset(1, true);
        } else {
            data.padding = markerLength + spaces;
        }
        return true;
    }

    // Step 2: opens the blocks that the line starts. Answers the new innermost container.
    Block* openNewBlocks(Block* container, bool allMatched)
    {
        // While the tip is a paragraph the line may be its lazy continuation, even if its
        // containers did not match. An indented line is then text, not code. Once this line has
        // opened a container of its own, that no longer applies and the flag is cleared.
        bool maybeLazy = m_tip->type == BlockType::paragraph;
        // The order of the tests matters. The setext underline comes before the thematic break, so
        // "---" under a paragraph makes a heading; the thematic break comes before the list
        // marker, so "* * *" is a rule and not nested items. Code and HTML blocks are raw, so
        // nothing is opened inside them.
        while (container->type != BlockType::codeBlock && container->type != BlockType::htmlBlock) {
            findFirstNonspace();
            const bool indented = m_indent >= kCodeIndent;
            const bool deepEnough = depthOf(container) >= kMaxDepth;
            int level = 0;
            QString text;
            QChar fenceChar;
            int fenceLength = 0;
            int htmlKind = 0;
            Block listData;

            if (!indented && !deepEnough && peek(m_firstNonspace) == QLatin1Char('>')) {
                advanceOffset(m_firstNonspace + 1 - m_offset, false);
                if (isSpaceOrTab(peek(m_offset)))
                    advanceOffset(1, true);
                container = addChild(container, BlockType::blockQuote);
            } else if (!indented && scanAtxHeading(level, text)) {
                advanceOffset(m_line.size() - m_offset, false);
                container = addChild(container, BlockType::heading);
                container->level = level;
                container->content = text;
            } else if (!indented && scanOpeningFence(fenceChar, fenceLength, text)) {
                container = addChild(container, BlockType::codeBlock);
                container->fenced = true;
                container->fenceChar = fenceChar;
                container->fenceLength = fenceLength;
                container->fenceOffset = m_indent;
                container->info = text;
                advanceOffset(m_line.size() - m_offset, false);
            } else if (!indented
                       && (htmlKind = htmlBlockStart(m_line, m_firstNonspace,
                                                     container->type != BlockType::paragraph && !maybeLazy))
                           > 0) {
                container = addChild(container, BlockType::htmlBlock);
                container->htmlKind = htmlKind;
                // The line itself is added below, with its indentation.
            } else if (!indented && container->type == BlockType::paragraph && (level = scanSetextUnderline()) > 0
                       && convertToSetextHeading(container, level)) {
                advanceOffset(m_line.size() - m_offset, false);
            } else if (!indented && !(container->type == BlockType::paragraph && !allMatched) && scanThematicBreak()) {
                container = addChild(container, BlockType::thematicBreak);
                advanceOffset(m_line.size() - m_offset, false);
            } else if (!deepEnough && m_indent < kCodeIndent
                       && parseListMarker(container->type == BlockType::paragraph, listData)) {
                // m_indent still describes the marker's own position, since parseListMarker moves
                // the offset without looking ahead again.
                listData.markerOffset = m_indent;
                // A change of kind or marker character starts a new list: "- a" followed by "+ b"
                // gives two lists, as do "1." and "1)". The start number is taken from the first
                // item only.
                if (container->type != BlockType::list || container->ordered != listData.ordered
                    || container->marker != listData.marker) {
                    container = addChild(container, BlockType::list);
                    container->ordered = listData.ordered;
                    container->marker = listData.marker;
                    container->start = listData.start;
                }
                container = addChild(container, BlockType::item);
                container->ordered = listData.ordered;
                container->marker = listData.marker;
                container->markerOffset = listData.markerOffset;
                container->padding = listData.padding;
            } else if (indented && !maybeLazy && !m_blank && container->type != BlockType::table) {
                advanceOffset(kCodeIndent, true);
                container = addChild(container, BlockType::codeBlock);
            } else if (!indented && container->type == BlockType::paragraph && container == m_tip
                       && startTable(container)) {
                return m_tip;
            } else {
                break;
            }
            if (acceptsLines(container->type) || container->type == BlockType::heading
                || container->type == BlockType::thematicBreak)
                break;
            maybeLazy = false;
        }
        return container;
    }

    bool convertToSetextHeading(Block* paragraph, int level)
    {
        // Definitions are taken out first, as they cannot be heading text. If nothing is left the
        // answer is false, yet the definitions stay registered and the content stays cut, so the
        // underline is then handled as an ordinary line.
        const int used = parseReferenceDefinitions(paragraph->content, m_references);
        if (used > 0)
            paragraph->content.remove(0, used);
        if (trimSpacesTabs(paragraph->content).isEmpty())
            return false;
        paragraph->type = BlockType::heading;
        paragraph->level = level;
        paragraph->content = trimSpacesTabs(paragraph->content).toString();
        return true;
    }

    // A delimiter row below a paragraph whose last line has as many cells turns that line into a table.
    bool startTable(Block* paragraph)
    {
        const auto aligns = parseDelimiterRow(QStringView(m_line).mid(m_firstNonspace));
        if (!aligns)
            return false;
        QString& content = paragraph->content;
        const int lastLineStart = content.lastIndexOf(QLatin1Char('\n'), content.size() - 2) + 1;
        const QStringView headerLine = QStringView(content).mid(lastLineStart, content.size() - 1 - lastLineStart);
        // headerLine is a view into the paragraph's content, so the row is split before the
        // content is truncated. Earlier lines of the paragraph remain as a paragraph in front of
        // the table.
        const QStringList header = splitTableRow(headerLine);
        if (header.size() != static_cast<int>(aligns->size()))
            return false;
        Block* parent = paragraph->parent;
        content.truncate(lastLineStart);
        if (content.isEmpty())
            removeChild(parent, paragraph);
        else
            finalize(paragraph);
        auto table = std::make_unique<Block>();
        table->type = BlockType::table;
        table->parent = parent;
        table->startLine = m_lineNumber;
        table->aligns = *aligns;
        table->rows.push_back(header);
        m_tip = table.get();
        parent->children.push_back(std::move(table));
        // Makes processLine skip addText, which would otherwise store the delimiter row as a table
        // row.
        m_lineConsumed = true;
        return true;
    }

    void processLine(const QString& line)
    {
        m_line = line;
        m_offset = 0;
        m_column = 0;
        m_partialTab = false;
        m_blank = false;
        m_lineConsumed = false;

        bool allMatched = true;
        Block* container = matchOpenBlocks(allMatched);
        if (!container)
            return;
        Block* lastMatched = container;
        container = openNewBlocks(container, allMatched);
        if (!m_lineConsumed)
            addText(container, lastMatched);
    }

    // Step 3: the rest of the line goes to the innermost block (or continues a paragraph lazily).
    void addText(Block* container, Block* lastMatched)
    {
        findFirstNonspace();
        // Lazy continuation: some open blocks did not match, nothing new was opened, and the tip
        // is a paragraph. After "> a" a plain "b" joins the quoted paragraph, and the whole chain
        // stays open.
        if (m_tip != lastMatched && container == lastMatched && !m_blank && m_tip->type == BlockType::paragraph) {
            advanceOffset(m_firstNonspace - m_offset, false);
            addLine(m_tip);
            return;
        }
        // Close the blocks that the line did not continue, except those just opened.
        Block* tip = m_tip;
        while (tip != lastMatched && tip) {
            Block* parent = tip->parent;
            if (tip->open)
                finalize(tip);
            tip = parent;
        }
        // The flag goes to the block before the blank line and, below, to the container itself;
        // the list case of finalize reads both.
        if (m_blank && container->lastChild())
            container->lastChild()->lastLineBlank = true;
        // m_blank is also true when an opening step used up the whole line, as for a heading, a
        // break or a fence, so those are excluded. So is an item whose marker stands alone on this
        // line. A quote's blank line still carries its ">" and does not separate items outside it.
        const bool lastLineBlank = m_blank && container->type != BlockType::blockQuote
            && container->type != BlockType::heading && container->type != BlockType::thematicBreak
            && !(container->type == BlockType::codeBlock && container->fenced)
            && !(container->type == BlockType::item && container->children.empty()
                 && container->startLine == m_lineNumber);
        container->lastLineBlank = lastLineBlank;
        // Only the innermost container keeps the flag. Clearing the ancestors makes an earlier
        // blank line count no longer once further content has followed inside them.
        for (Block* b = container; b->parent; b = b->parent)
            b->parent->lastLineBlank = false;

        switch (container->type) {
        case BlockType::codeBlock:
            // The opening fence line holds only the info string.
            if (!(container->fenced && container->startLine == m_lineNumber))
                addLine(container);
            break;
        case BlockType::htmlBlock:
            addLine(container);
            // Tested on the opening line too, so a block can start and end on the same line.
            if (htmlBlockEnds(container->htmlKind, m_line)) {
                container = finalize(container);
            }
            break;
        case BlockType::paragraph:
            if (!m_blank) {
                advanceOffset(m_firstNonspace - m_offset, false);
                addLine(container);
            }
            break;
        case BlockType::table:
            if (!m_blank) {
                QStringList row = splitTableRow(QStringView(m_line).mid(m_firstNonspace));
                container->rows.push_back(row);
            }
            break;
        case BlockType::heading:
        case BlockType::thematicBreak:
            // These blocks take one line of input, or an underline that completes them, so they
            // close at once and the parent becomes the tip.
            container = finalize(container);
            break;
        default:
            // Remaining text starts a paragraph. If the container is a list whose item did not
            // match, as for "b" after "- a" and a blank line, addChild closes the list and puts
            // the paragraph behind it.
            if (!m_blank) {
                container = addChild(container, BlockType::paragraph);
                advanceOffset(m_firstNonspace - m_offset, false);
                addLine(container);
            }
            break;
        }
        m_tip = container;
    }

    ReferenceMap& m_references;
    std::unique_ptr<Block> m_root;
    Block* m_tip;
    // Owns detached paragraphs, so that pointers such as lastMatched stay valid for comparison.
    std::vector<std::unique_ptr<Block>> m_removed;
    bool m_lineConsumed = false;
    QString m_line;
    // Counts from 0; addText compares it with startLine to tell whether a block was opened on the
    // current line.
    int m_lineNumber = 0;
    // The offset indexes characters, while the column counts with tabs expanded. They part at the
    // first tab, so both are moved together in advanceOffset.
    int m_offset = 0;
    int m_column = 0;
    int m_firstNonspace = 0;
    int m_firstNonspaceColumn = 0;
    int m_indent = 0;
    bool m_blank = false;
    bool m_partialTab = false;
};

} // namespace

// The map is filled as paragraphs close and is complete only on return. Text that refers to a
// definition further down can therefore be resolved only after this call.
std::unique_ptr<Block> parseBlocks(const QStringList& lines, ReferenceMap& references)
{
    return BlockParser(references).run(lines);
}

} // namespace velumo::kit::markdown
