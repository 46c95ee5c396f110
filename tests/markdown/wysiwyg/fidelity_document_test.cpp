#include "markdown/wysiwyg/fidelity_document.h"

#include "kit/richtext/model/node_builders.h"
#include "kit/richtext/model/transaction.h"
#include "markdown/wysiwyg/corpus.h"
#include "markdown/wysiwyg/fidelity_edits.h"
#include "markdown/wysiwyg/one_word_rows.h"

#include "support/cmark_gfm.h"
#include "support/qt_print.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velumo;
using namespace velumo::kit::richtext;

namespace {

QString saveAfter(const QString& page, const std::function<void(Transaction&)>& edit);

// Edits a node's text in place, keeping its id as the editor does.
QString saveAfterEdit(const QString& page, int index, const QString& text)
{
    return saveAfter(page, [&](Transaction& t) { t.setDelta({index}, Delta(text)); });
}

QString saveAfter(const QString& page, const std::function<void(Transaction&)>& edit)
{
    FidelityDocument fidelity(BlockEditorAdapter(), page);
    kit::richtext::Document document(fidelity.takeNodes());
    Transaction transaction(document);
    edit(transaction);
    for (const Operation& op : transaction.operations())
        document.apply(op);
    QList<const Node*> list;
    for (const auto& node : document.blocks())
        list.append(node.get());
    return fidelity.save(list);
}

// The page with every content block written afresh from its blocks, as a rewrite that cannot use the
// source would write it.
QString rewrittenWhole(const QString& page)
{
    const SplitSource split = splitBlocks(page);
    QString out;
    for (const SourceBlock& block : split.blocks)
        out += block.leading + (block.kind == BlockKind::content ? serializeBlocks(parseBlock(block.text)) : block.text);
    return out + split.trailing;
}

} // namespace

TEST(FidelityDocument, AWordTypedAtTheEndOfALineChangesThePageByThatWordAlone)
{
    const QString word = QStringLiteral(" velumo");
    for (const test::OneWordRow& row : test::oneWordRows()) {
        const QString page = row.before();
        FidelityDocument fidelity(BlockEditorAdapter(), page);
        const kit::richtext::Document document(fidelity.takeNodes());
        const QString saved = test::saveAfterTyping(page, test::rowPlace(document, row), word);
        EXPECT_EQ(saved, row.after(word)) << row.name;
    }
}

// Lists side by side with other markers and looseness, tabs in their indentation, an item that begins with
// a nested list: a word typed in any of its texts (at the end of its first line, or after its first word)
// changes the edited line alone.
TEST(FidelityDocument, EveryOneWordEditOfNeighbouringListsChangesOneLine)
{
    QFile file(QStringLiteral(VELUMO_FIXTURES "/markdown/corpus/neighbouring_lists.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const QString word = QStringLiteral(" velumo");
    QList<test::TextPlace> places;
    {
        FidelityDocument fidelity(BlockEditorAdapter(), page);
        const kit::richtext::Document document(fidelity.takeNodes());
        places = test::editPlaces(document);
    }
    ASSERT_GE(places.size(), 30);
    for (const test::TextPlace& place : places) {
        const QString saved = test::saveAfterTyping(page, place, word);
        EXPECT_NE(test::editDiff(page, saved, word), test::EditDiff::more) << saved.toStdString();
    }
}

// Where the source cannot serve (a new block, a structural change), blocks are written afresh: that still
// means what the page meant, as another reader of GitHub's Markdown reads it, and writes the writer's
// Chinese text as it was (the index holds the file's text, so searches find the page by it).
TEST(SerializeBlocks, PagesWrittenAfreshReadAsTheyWere)
{
    const QString word = QStringLiteral(" velumo");
    for (const test::OneWordRow& row : test::oneWordRows()) {
        const QString fresh = rewrittenWhole(row.after(word));
        EXPECT_EQ(test::cmarkGfmHtml(QString(fresh).remove(word)), test::cmarkGfmHtml(row.before())) << row.name;
        EXPECT_FALSE(fresh.contains(QLatin1String("&#"))) << row.name;
    }
    const QString chinese = rewrittenWhole(QStringLiteral("本期周刊很高兴得到了[**开课吧**](https://example.com/)的支持。"));
    EXPECT_TRUE(chinese.contains(QStringLiteral("得到了")) && chinese.contains(QStringLiteral("的支持")));
}

TEST(FidelityDocument, UneditedSaveIsByteIdentical)
{
    const QStringList extra{"", "\n\n", "no newline", "a\n\n\n\n", "<!-- x -->\n    code\n[a]: b\n", "a\n\n>\n\nb\n"};
    for (const QString& page : corpusTexts() + extra) {
        FidelityDocument document(BlockEditorAdapter(), page);
        NodeList nodes = document.takeNodes();
        QList<const Node*> list;
        for (const auto& node : nodes)
            list.append(node.get());
        EXPECT_EQ(document.save(list), page) << page.toStdString();
    }
}

TEST(FidelityDocument, OnlyEditedBlocksAreRewritten)
{
    const QString page = "# Title\n\nFirst *para*\n\n- a\n-   b\n\n\nlast\n";
    // Node 2 is the list item "a": its block is rewritten where it changed, the rest is kept as loaded.
    EXPECT_EQ(saveAfterEdit(page, 2, "A"), "# Title\n\nFirst *para*\n\n- A\n-   b\n\n\nlast\n");
    EXPECT_EQ(saveAfterEdit(page, 1, "First"), "# Title\n\nFirst\n\n- a\n-   b\n\n\nlast\n");
}

TEST(FidelityDocument, NewDeletedAndMovedNodes)
{
    const QString page = "---\ntags: [a]\n---\nOne\n\nTwo\n";
    // A new paragraph after a block's last node joins that block.
    EXPECT_EQ(saveAfter(page, [](Transaction& t) { t.insertNode({1}, paragraphNode(Delta("new"))); }),
              "---\ntags: [a]\n---\nOne\n\nnew\n\nTwo\n");
    // Before every loaded node it is written first, after the front matter.
    EXPECT_EQ(saveAfter(page, [](Transaction& t) { t.insertNode({0}, paragraphNode(Delta("new"))); }),
              "---\ntags: [a]\n---\nnew\n\nOne\n\nTwo\n");
    // Deleting a block's nodes removes it with its leading text.
    EXPECT_EQ(saveAfter(page, [](Transaction& t) { t.deleteNode({0}); }), "---\ntags: [a]\n---\n\nTwo\n");
    // A node moved after a later block is written where it now stands.
    EXPECT_EQ(saveAfter(page,
                        [](Transaction& t) {
                            NodePtr moved = t.nodeAt({0})->clone();
                            t.deleteNode({0});
                            t.insertNode({1}, std::move(moved));
                        }),
              "---\ntags: [a]\n---\n\nTwo\n\nOne\n");
}

TEST(FidelityDocument, RewrittenBlocksStayApartFromTheirNeighbours)
{
    // A heading turned into a paragraph would run into the paragraph below it.
    const QString page = "# Head\ntext below\n```\ncode\n```\n";
    EXPECT_EQ(saveAfter(page, [](Transaction& t) { t.updateType({0}, "paragraph"); }),
              "Head\n\ntext below\n```\ncode\n```\n");
    // Deleting the heading between two paragraphs would join them into one; so would a quote's lazy line.
    EXPECT_EQ(saveAfter("a\n# H\nb\n", [](Transaction& t) { t.deleteNode({1}); }), "a\n\nb\n");
    EXPECT_EQ(saveAfter("> q\n# H\nb\n", [](Transaction& t) { t.deleteNode({1}); }), "> q\n\nb\n");
    // Blocks that met as loaded keep their line feed.
    EXPECT_EQ(saveAfter("# A\n# B\n# C\n", [](Transaction& t) { t.deleteNode({2}); }), "# A\n# B\n");
}

TEST(FidelityDocument, RuleThatBeginsThePageIsNotReadAsFrontMatter)
{
    // "---" first and "---" later would open and close front matter.
    EXPECT_EQ(saveAfter("old\n\nmore\n\n---\n", [](Transaction& t) { t.updateType({0}, "divider"); }),
              "***\n\nmore\n\n---\n");
}

TEST(FidelityDocument, PageOfOnlyFrontMatterGetsItsEmptyParagraph)
{
    const QString page = "---\na: 1\n---";
    FidelityDocument document(BlockEditorAdapter(), page);
    EXPECT_TRUE(document.nodes().empty());
    const NodePtr empty = paragraphNode();
    EXPECT_EQ(document.save({empty.get()}), "---\na: 1\n---\n");
}

TEST(FidelityDocument, EditingOneBlockKeepsEveryOtherAsLoaded)
{
    // Seeded: each seed edits or deletes one node of a corpus page.
    const QStringList pages = corpusTexts();
    ASSERT_FALSE(pages.isEmpty());
    for (quint32 seed = 1; seed <= 2000; ++seed) {
        const QString failure = test::editFailure(pages[int(seed % quint32(pages.size()))], seed);
        ASSERT_TRUE(failure.isEmpty()) << "seed " << seed << "\n" << failure.toStdString();
    }
}
