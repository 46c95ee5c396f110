/*
 * Checks the adapter that stands between Markdown, the flat list of blocks and the editor's node
 * tree. toNodes() and fromIr() lead to nodes, toIr() and toMarkdown() lead back, and toDelta() and
 * fromDelta() do the same for the text inside a block. Most expectations compare debug texts, so a
 * change in their format shows up here as well. The last test runs the whole path over the corpus
 * pages.
 */
#include "markdown/wysiwyg/block_editor_adapter.h"

#include "kit/richtext/model/node_builders.h"
#include "markdown/wysiwyg/corpus.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>


using namespace velumo;
using namespace velumo::kit::richtext;

namespace {

// The pointers do not own their nodes, so the NodeList must outlive them. A temporary list is fine
// only within the same full expression.
QList<const Node*> pointers(const NodeList& nodes)
{
    QList<const Node*> list;
    for (const auto& node : nodes)
        list.append(node.get());
    return list;
}

QStringList describe(const Blocks& blocks)
{
    QStringList texts;
    for (const Block& block : blocks)
        texts.append(debugText(block));
    return texts;
}

// Marks the text as content so that it is parsed; an opaque block would become a raw node instead.
NodeList nodesOf(const BlockEditorAdapter& adapter, const QString& markdown)
{
    return adapter.toNodes({BlockKind::content, markdown, {}});
}

} // namespace

TEST(BlockEditorAdapter, ListsNestByDepthAndComeBackFlat)
{
    const BlockEditorAdapter adapter;
    const NodeList nodes = nodesOf(adapter, "- a\n  - b\n- c");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->type(), "bulleted_list");
    ASSERT_EQ(nodes[0]->childCount(), 1);
    EXPECT_EQ(nodes[0]->child(0)->delta().plainText(), "b");
    // Depth is not stored on the nodes here but follows from their nesting, giving 0, 1, 0.
    const Blocks blocks = adapter.toIr(pointers(nodes));
    EXPECT_EQ(describe(blocks), (QStringList{"ListItem(bullet, 0, unchecked, 1, \"-\")[\"a\"]",
                                             "ListItem(bullet, 1, unchecked, 1, \"-\")[\"b\"]",
                                             "ListItem(bullet, 0, unchecked, 1, \"-\")[\"c\"]"}));
    // An item two levels deeper than the one before still nests under it; a paragraph ends the nesting.
    const NodeList deep = adapter.fromIr({ListItem{ListKind::ordered, 0, {}, false, 4},
                                          ListItem{ListKind::task, 2, {}, true, 1}, Paragraph{},
                                          ListItem{ListKind::bullet, 1, {}, false, 1}});
    ASSERT_EQ(deep.size(), 3u);
    EXPECT_EQ(deep[0]->attribute("number"), Value(4));
    // A task stores its checked state but no number, unlike the ordered item above it.
    EXPECT_EQ(deep[0]->child(0)->attributes().keys(), (QStringList{"checked", "delta"}));
    // At depth 1 with no list open after the paragraph, the bullet lands at the top level.
    EXPECT_EQ(deep[2]->type(), "bulleted_list");
}

TEST(BlockEditorAdapter, NodeAttributesBothWays)
{
    // Turns an image source into the url the editor loads; the source itself stays in src, so it
    // can be written back.
    const BlockEditorAdapter adapter({}, [](const QString& source) -> std::optional<QString> {
        return QStringLiteral("/library/") + source;
    });
    const NodeList nodes = adapter.fromIr({Heading{9, {}}, ImageBlock{"pics/a.png", "A", true, false}, Rule(),
                                           CodeBlock{"py", "x = 1"}, RawBlock{"<div/>"}, Quote{}});
    // Level 9 is clamped to 6, the deepest Markdown heading.
    EXPECT_EQ(nodes[0]->attribute("level"), Value(6));
    EXPECT_EQ(Value(nodes[1]->attributes()).debugText(),
              R"({"url":"/library/pics/a.png","align":"center","src":"pics/a.png","alt":"A","tight_before":true})");
    EXPECT_EQ(nodes[2]->type(), "divider");
    EXPECT_EQ(nodes[3]->attribute("language"), Value("py"));
    EXPECT_EQ(nodes[4]->type(), "velumo_raw");

    // Reading back: defaults for what is missing, unknown types as raw text, styled code as plain code.
    NodeList editor;
    editor.push_back(Node::create("heading", {{"delta", Delta("h").toValue()}}));
    editor.push_back(Node::create("numbered_list", {{"delta", Delta("n").toValue()}}));
    editor.push_back(Node::create("image", {{"url", "/abs/x.png"}}));
    editor.push_back(Node::create("callout", {{"delta", Delta("c").toValue()}}));
    Delta code("a");
    code.append("b", {{"bold", true}});
    editor.push_back(Node::create("velumo_code", {{"delta", code.toValue()}}));
    editor.push_back(Node::create("heading", {{"level", 40.0}, {"delta", Delta("big").toValue()}}));
    // A missing level or number reads as 1, and an image without src falls back to its url. The
    // unknown callout keeps its text as a raw block, bold is dropped from code while its two
    // inserts join to ab, and level 40 is clamped to 6.
    EXPECT_EQ(describe(adapter.toIr(pointers(editor))),
              (QStringList{"Heading1[\"h\"]", "ListItem(ordered, 0, unchecked, 1)[\"n\"]", "ImageBlock(/abs/x.png, )",
                           "RawBlock(c)", "CodeBlock(, ab)", "Heading6[\"big\"]"}));
}

TEST(BlockEditorAdapter, TextAttributesBothWays)
{
    Span span;
    span.text = "x";
    span.bold = true;
    span.strike = true;
    span.color = "#abc";
    span.size = 1.5;
    span.wikiTarget = "T";
    const Delta delta = BlockEditorAdapter::toDelta({span});
    // A scale counts in units of 15 points, so 1.5 becomes 22.5. The short colour is expanded and
    // gets an opaque alpha, ff.
    EXPECT_EQ(delta.toValue().debugText(),
              R"([{"insert":"x","attributes":{"bold":true,"strikethrough":true,"font_color":"0xffaabbcc","font_size":22.5,"wiki":"T"}}])");
    const Spans back = BlockEditorAdapter::fromDelta(delta);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].color, "#aabbcc");
    EXPECT_EQ(back[0].size, 1.5);
    EXPECT_EQ(back[0].wikiTarget, "T");
    // A scale comes back as written, also where dividing the points by 15 lands a unit off it.
    for (const double size : {0.27, 0.03, 0.85, 1.1, 2.0 / 3}) {
        span.size = size;
        // The doubles are compared exactly, so an error in the last bit fails.
        EXPECT_EQ(BlockEditorAdapter::fromDelta(BlockEditorAdapter::toDelta({span}))[0].size, size) << size;
    }

    // Attributes from a document are checked before use.
    Delta odd("y", {{"font_color", "0xffzzzzzz"}, {"font_size", std::nan("")}, {"href", 5}, {"bold", "yes"}});
    odd.append("z", {{"font_size", -3}, {"font_color", "#12"}});
    const Spans read = BlockEditorAdapter::fromDelta(odd);
    // Values of the wrong type, NaN, a negative size and malformed colours are all dropped. With
    // no attributes left to tell them apart, the two inserts merge into one span.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].debugText(), "\"yz\"");
}

TEST(BlockEditorAdapter, TablesKeepTheHeaderWidthAndBoundTheirSize)
{
    const BlockEditorAdapter adapter;
    const NodeList nodes = nodesOf(adapter, "| a | b |\n|:-:|---|\n| 1 | 2 | 3 |\n| 4 |");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->attribute("colsLen"), Value(2));
    EXPECT_EQ(nodes[0]->attribute("rowsLen"), Value(3));
    // The header fixes the width at two: the third cell of one row is cut, and the short row is
    // filled with an empty cell.
    EXPECT_EQ(adapter.toMarkdown(pointers(nodes)), "| a | b |\n| :---: | --- |\n| 1 | 2 |\n| 4 |  |");

    // Sizes that claim more than the cells present give no larger grid.
    std::vector<NodeList> columns(1);
    columns[0].push_back(paragraphNode(Delta("h")));
    NodeList huge;
    // A column holds its cells from top to bottom. The claimed sizes must not drive loops or
    // allocations, and 1e300 does not even fit an int.
    huge.push_back(tableNode(std::move(columns), {{"rowsLen", 2000000000}, {"colsLen", 1e300}, {"aligns", ValueList{1}}}));
    EXPECT_EQ(describe(adapter.toIr(pointers(huge))), (QStringList{"TableBlock([\"h\"]; 1; )"}));
}

TEST(BlockEditorAdapter, PreparseRunsOnItsOwnThreadAndSharesEqualBlocks)
{
    const QString page = "---\na: 1\n---\n\nsame\n\n    code\n\nsame\n\n# Other";
    QFuture<BlockEditorAdapter::PreparsedBlocks> future = BlockEditorAdapter::preparse(page);
    future.waitForFinished();
    const BlockEditorAdapter::PreparsedBlocks map = future.result();
    // The two keys are "same", stored once for both paragraphs, and "# Other"; front matter and
    // the indented code are left out.
    EXPECT_EQ(map.keys().size(), 2);
    EXPECT_EQ(describe(map.value("# Other")), (QStringList{"Heading1[\"Other\"]"}));
    // The adapter takes pre-parsed blocks as they are.
    const BlockEditorAdapter adapter({{"same", {RawBlock{"cached"}}}});
    // Parsing would give the text "same", so "cached" proves that the block was looked up by its
    // Markdown.
    EXPECT_EQ(adapter.toNodes({BlockKind::content, "same", {}})[0]->delta().plainText(), "cached");
    EXPECT_EQ(adapter.toNodes({BlockKind::opaque, "    code", {}})[0]->type(), "velumo_raw");
}

TEST(BlockEditorAdapter, CorpusBlocksWriteTheSameFromTheirNodes)
{
    const BlockEditorAdapter adapter;
    for (const QString& page : corpusTexts()) {
        for (const SourceBlock& block : splitBlocks(page).blocks) {
            if (block.kind == BlockKind::frontmatter)
                continue;
            // Compared with the serialized blocks rather than the source text, because writing may
            // normalise it, as with the table's alignment row above.
            const Blocks expected = block.kind == BlockKind::opaque ? Blocks{RawBlock{block.text}} : parseBlock(block.text);
            // Bullets and tasks keep no number in the editor; what is written is the same.
            EXPECT_EQ(adapter.toMarkdown(pointers(adapter.toNodes(block))), serializeBlocks(expected))
                << block.text.toStdString();
        }
    }
}
