/*
 * Checks how Markdown text becomes a list of top-level nodes, how that list is cut into chunks,
 * which bodies are long enough for a worker thread, and how front matter tags merge with inline
 * ones. Small helpers build bodies of a known block count and reduce chunks to their sizes, so
 * expectations are plain integer lists. The asynchronous parse is judged against the direct parse
 * of the same text.
 */
#include "ui/reading/reading_parse.h"

#include "kit/async/wait_for.h"
#include "kit/markdown/markdown.h"

#include <gtest/gtest.h>

using namespace velumo;
namespace md = velumo::kit::markdown;

namespace {

md::NodeList paragraphs(int count)
{
    // The blank line after each piece keeps it a top-level node of its own; with count 0 an empty
    // string is parsed.
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Paragraph %1\n\n").arg(i);
    return parseMarkdown(text);
}

std::vector<int> sizes(const std::vector<md::NodeList>& chunks)
{
    std::vector<int> result;
    for (const md::NodeList& chunk : chunks)
        result.push_back(int(chunk.size()));
    return result;
}

} // namespace

TEST(ReadingParse, cutsTopLevelNodesIntoChunksInOrder)
{
    struct Case {
        int blocks;
        int chunkSize;
        std::vector<int> expected;
    };
    // Forty blocks cut by 16 leave 8 for the last chunk, while 32 leave no empty chunk behind. No
    // nodes give no chunks, and a chunk size of 0 works as 1.
    const Case cases[] = {
        {40, 16, {16, 16, 8}},
        {32, 16, {16, 16}},
        {3, 16, {3}},
        {0, 16, {}},
        {3, 0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const md::NodeList nodes = paragraphs(c.blocks);
        ASSERT_EQ(int(nodes.size()), c.blocks);
        const std::vector<md::NodeList> chunks = chunkNodes(nodes, c.chunkSize);
        EXPECT_EQ(sizes(chunks), c.expected) << c.blocks << " / " << c.chunkSize;
        if (c.blocks == 40) {
            EXPECT_EQ(chunks[2].back().textContent(), QStringLiteral("Paragraph 39"));
        }
    }
}

TEST(ReadingParse, bodiesFrom65536CodeUnitsGoToTheWorker)
{
    EXPECT_FALSE(parsesInWorker(QString(65535, QLatin1Char('a'))));
    EXPECT_TRUE(parsesInWorker(QString(65536, QLatin1Char('a'))));
    // Code units, not characters: 32768 characters outside the BMP are 65536 units.
    QString astral;
    for (int i = 0; i < 32768; ++i)
        astral += QString::fromUcs4(U"😀", 1);
    EXPECT_TRUE(parsesInWorker(astral));
}

TEST(ReadingParse, theWorkerParsesAsTheCallingThreadDoes)
{
    QString text;
    for (int i = 0; text.size() < kWorkerParseFrom; ++i)
        text += QStringLiteral("## Part %1\n\nSee [[page %1|alias]] and <span style=\"color:#ba3728\">red</span>.\n\n").arg(i);
    const md::NodeList direct = parseMarkdown(text);
    const md::NodeList parsed = kit::waitFor(parseMarkdownAsync(text));
    ASSERT_EQ(parsed.size(), direct.size());
    EXPECT_EQ(md::textContent(parsed), md::textContent(direct));
    // Each section is a heading followed by a paragraph, so index 1 is the first paragraph. Its
    // children are "See ", the wiki link, " and " and the coloured span, which puts the link at 1
    // and the colour at 3.
    EXPECT_EQ(parsed[1].children()[1].tag(), QStringLiteral("wikilink"));
    EXPECT_EQ(parsed[1].children()[3].tag(), QStringLiteral("color:#ba3728"));
}

TEST(ReadingParse, tagRowJoinsFrontMatterAndInlineTags)
{
    EXPECT_EQ(readingTags({"a", "b"}, {"b", "c"}), (QStringList{"a", "b", "c"}));
    // The leading # goes and the blank entry is dropped before duplicates are compared, so three
    // entries leave one.
    EXPECT_EQ(readingTags({"#a", " ", "a"}, {}), QStringList{"a"});
    EXPECT_TRUE(readingTags({}, {}).isEmpty());
}
