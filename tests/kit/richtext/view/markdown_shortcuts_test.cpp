/*
 * Types Markdown into an editor key by key and compares the resulting document with an expected
 * text form. Typist supplies the shown editor and sends the key events, and the describe overloads
 * flatten the document into lines, so a case is just typed characters and the lines they should
 * give. The tests cover the conversions and their near misses, what a single undo restores, and
 * the places where shortcuts must hold back.
 */
#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/view/editor_widget.h"
#include "kit/richtext/view/text_navigation.h"
#include "shown_editor.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace velumo::kit::richtext;

namespace {

// An editor shown offscreen with the caret at the start of its first text; typing goes through real key
// events ("\n" is Enter).
struct Typist : test::ShownEditor {
    explicit Typist(NodeList blocks) : ShownEditor(std::move(blocks))
    {
        // The result of firstTextPosition is dereferenced unchecked, so the blocks passed in must
        // contain at least one text position. Without a caret set here, the typed keys would have
        // no defined place to go.
        state.setSelection(Selection::collapsed(*firstTextPosition(state.document())));
    }

    void type(const QString& keys)
    {
        // One event per character lets a shortcut fire in the middle of the string, as it would
        // for a user, and the remaining characters then land in the converted block.
        for (const QChar key : keys) {
            if (key == QLatin1Char('\n'))
                QTest::keyClick(&widget, Qt::Key_Return);
            else
                QTest::keyClicks(&widget, QString(key));
        }
    }
    void undo() { QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier); }
};

NodeList oneParagraph()
{
    NodeList blocks;
    blocks.push_back(paragraphNode());
    return blocks;
}

// A block as "type key=value [run][run|mark,mark]", its children indented below it.
void describe(const Node& node, const QString& indent, QStringList& lines)
{
    QString line = indent + node.type();
    for (const auto& [key, value] : node.attributes()) {
        // The delta attribute is the text itself, which is printed as runs further down, so it is
        // left out of the key=value list.
        if (key != QLatin1String("delta"))
            line += QLatin1Char(' ') + key + QLatin1Char('=') + value.debugText();
    }
    if (node.hasDelta()) {
        line += QLatin1Char(' ');
        const Delta text = node.delta();
        for (const TextInsert& run : text.inserts()) {
            // Only the names of the marks are printed, not their values: a bold "b" after plain "a
            // " gives [a ][b|bold].
            const QStringList marks = run.attributes.keys();
            line += QLatin1Char('[') + run.text + (marks.isEmpty() ? QString() : QLatin1Char('|') + marks.join(','))
                + QLatin1Char(']');
        }
        // Empty text prints as [], which keeps an empty paragraph distinct from a block without
        // text, such as a divider.
        if (text.isEmpty())
            line += QStringLiteral("[]");
    }
    // The parent's line goes in before the recursion, so the lines follow document order.
    lines.append(line);
    for (const NodePtr& child : node.children())
        describe(*child, indent + QStringLiteral("  "), lines);
}

QStringList describe(const Node& node)
{
    QStringList lines;
    describe(node, QString(), lines);
    return lines;
}

QStringList describe(const Document& document)
{
    QStringList lines;
    for (const NodePtr& block : document.blocks())
        lines += describe(*block);
    return lines;
}

// The expected document has one line per block, in the format that describe produces, so a change
// to that format affects every case.
struct TypingCase {
    const char* typed;
    QStringList document;
};

} // namespace

TEST(RichTextMarkdownShortcuts, TypedMarkdownBecomesBlocksAndMarks)
{
    // Near misses sit beside the forms they resemble: seven hashes exceed the six heading levels,
    // "#tag" lacks the space, and "** b**" and "*b *" have a space just inside a delimiter. In
    // "**bold** on" the text passes through "**bold*", where the inner "*bold*" must not turn
    // italic before the second closing star arrives.
    const TypingCase cases[] = {
        // Block forms: the space after the syntax at the start of a paragraph.
        {"# Title", {"heading level=1 [Title]"}},
        {"###### Six", {"heading level=6 [Six]"}},
        {"####### Seven", {"paragraph [####### Seven]"}},
        {"#tag", {"paragraph [#tag]"}},
        {"- first", {"bulleted_list [first]"}},
        {"* first", {"bulleted_list [first]"}},
        {"+ first", {"bulleted_list [first]"}},
        {"1. one", {"numbered_list number=1 [one]"}},
        {"12) twelve", {"numbered_list number=12 [twelve]"}},
        {"[] task", {"todo_list checked=false [task]"}},
        {"[ ] task", {"todo_list checked=false [task]"}},
        {"[x] done", {"todo_list checked=true [done]"}},
        {"> said", {"quote [said]"}},
        {"a - b", {"paragraph [a - b]"}},
        {"- item\nnext", {"bulleted_list [item]", "bulleted_list [next]"}},
        // Enter forms.
        {"```\nx", {"code language=\"\" [x]"}},
        {"```cpp\n", {"code language=\"cpp\" []"}},
        {"``` two words\n", {"paragraph [``` two words]", "paragraph []"}},
        {"---\n", {"divider", "paragraph []"}},
        {"***\nafter", {"divider", "paragraph [after]"}},
        // Inline forms: the closing delimiter; what follows is typed without the mark.
        {"**bold** on", {"paragraph [bold|bold][ on]"}},
        {"__bold__", {"paragraph [bold|bold]"}},
        {"*it* on", {"paragraph [it|italic][ on]"}},
        {"_it_", {"paragraph [it|italic]"}},
        {"~~gone~~", {"paragraph [gone|strikethrough]"}},
        {"`x = 1` on", {"paragraph [x = 1|code][ on]"}},
        {"a **b** c", {"paragraph [a ][b|bold][ c]"}},
        {"** b**", {"paragraph [** b**]"}},
        {"*b *", {"paragraph [*b *]"}},
        {"snake_case_name", {"paragraph [snake_case_name]"}},
        {"a*b", {"paragraph [a*b]"}},
        {"# **Title**", {"heading level=1 [Title|bold]"}},
        {"- a `b`", {"bulleted_list [a ][b|code]"}},
        // Inside code nothing is taken as Markdown.
        {"```\n# x **y** `z`", {"code language=\"\" [# x **y** `z`]"}},
        {"`a*`b*", {"paragraph [a*|code][b*]"}},
    };
    for (const TypingCase& c : cases) {
        // A new editor for each case keeps blocks, active marks and undo history from leaking into
        // the next one.
        Typist t(oneParagraph());
        t.type(QString::fromUtf8(c.typed));
        EXPECT_EQ(describe(t.state.document()), c.document) << c.typed;
    }
}

TEST(RichTextMarkdownShortcuts, OneUndoGivesBackExactlyTheTypedCharacters)
{
    // Each input ends with the very key that triggers the conversion, so the conversion is the
    // latest change and one undo must revert it alone. For "# " that means the heading goes but
    // the hash and the space stay; for "---\n" the divider and the paragraph after it both go.
    const TypingCase cases[] = {
        {"# ", {"paragraph [# ]"}},
        {"12) ", {"paragraph [12) ]"}},
        {"[x] ", {"paragraph [[x] ]"}},
        {"**b**", {"paragraph [**b**]"}},
        {"a `c`", {"paragraph [a `c`]"}},
        {"```js\n", {"paragraph [```js]"}},
        {"---\n", {"paragraph [---]"}},
    };
    for (const TypingCase& c : cases) {
        Typist t(oneParagraph());
        const QString typed = QString::fromUtf8(c.typed);
        t.type(typed);
        t.undo();
        EXPECT_EQ(describe(t.state.document()), c.document) << c.typed;
        // The caret stands after the typed characters (Enter types none), so typing goes on from there.
        const int end = int(typed.size()) - (typed.endsWith(QLatin1Char('\n')) ? 1 : 0);
        // For "12) " the caret belongs at offset 4, and for "---\n" at 3, both in the first block.
        EXPECT_EQ(t.state.selection(), Selection::collapsed({{0}, end})) << c.typed;
    }
}

TEST(RichTextMarkdownShortcuts, BlockFormsStayOutOfTableCellsAndNoneFiresWhileNotEditable)
{
    Typist locked(oneParagraph());
    // Locked before any key is sent, so even the plain characters must not arrive and the
    // paragraph stays empty.
    locked.widget.setEditable(false);
    locked.type("# a **b**\n");
    EXPECT_EQ(describe(locked.state.document()), QStringList{"paragraph []"});

    std::vector<NodeList> columns(1);
    columns[0].push_back(paragraphNode());
    NodeList table;
    table.push_back(tableNode(std::move(columns)));
    // The table is the only block, so the first text position, and with it the caret, is inside
    // the cell.
    Typist cell(std::move(table));
    cell.type("# a **b**");
    // The path leads from the table through two levels of children to the paragraph. The hash
    // stays literal there while the bold mark is still applied, so only the block forms are held
    // back in cells.
    EXPECT_EQ(describe(*cell.state.document().nodeAt({0, 0, 0})), QStringList{"paragraph [# a ][b|bold]"});
}
