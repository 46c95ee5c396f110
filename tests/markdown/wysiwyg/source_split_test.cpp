#include "markdown/wysiwyg/source_split.h"

#include "markdown/wysiwyg/corpus.h"

#include "support/cmark_gfm.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace velumo;

namespace {

struct Expected {
    BlockKind kind;
    QString text;
    QString leading;
};

void expectSplit(const QString& source, const QList<Expected>& blocks, const QString& trailing)
{
    const SplitSource split = splitBlocks(source);
    ASSERT_EQ(split.blocks.size(), blocks.size()) << source.toStdString();
    for (int i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(split.blocks[i].kind, blocks[i].kind) << i << " " << source.toStdString();
        EXPECT_EQ(split.blocks[i].text, blocks[i].text) << i;
        EXPECT_EQ(split.blocks[i].leading, blocks[i].leading) << i;
    }
    EXPECT_EQ(split.trailing, trailing);
    EXPECT_EQ(split.join(), source);
}

constexpr auto content = BlockKind::content;
constexpr auto opaque = BlockKind::opaque;
constexpr auto frontmatter = BlockKind::frontmatter;

} // namespace

TEST(SplitBlocks, JoinGivesEveryCorpusPageBack)
{
    ASSERT_GE(corpusTexts().size(), 8);
    const QStringList extra{"", "\n", " \n\t\n", "no final line feed", "---", "---\n", "```", "a\n\n\n"};
    for (const QString& text : corpusTexts() + extra)
        EXPECT_EQ(splitBlocks(text).join(), text) << text.toStdString();
}

TEST(SplitBlocks, FrontMatterHeadingsAndParagraphs)
{
    expectSplit("---\ntags: [a]\n---\n\nHello\n",
                {{frontmatter, "---\ntags: [a]\n---", ""}, {content, "Hello", "\n\n"}}, "\n");
    // Without a closing line the first "---" is no front matter.
    expectSplit("---\ntitle", {{content, "---\ntitle", ""}}, "");
    expectSplit("--- \nx\n...\n# H\ntext\n---\nmore",
                {{frontmatter, "--- \nx\n...", ""}, {content, "# H", "\n"}, {content, "text\n---\nmore", "\n"}}, "");
    expectSplit("\n\n", {}, "\n\n");
}

TEST(SplitBlocks, FencesRunToTheirCloserOrTheEnd)
{
    // A fence closes only with a run of its own character at least as long, alone on its line.
    expectSplit("````\na\n\n```\n`````\nb", {{content, "````\na\n\n```\n`````", ""}, {content, "b", "\n"}}, "");
    expectSplit("~~~\n```\n~~~ after\n  ~~~~ \nz", {{content, "~~~\n```\n~~~ after\n  ~~~~ ", ""}, {content, "z", "\n"}}, "");
    expectSplit("```\nopen\n\nstill\n\n", {{content, "```\nopen\n\nstill\n\n", ""}}, "");
    expectSplit("para\n```\ncode\n```", {{content, "para", ""}, {content, "```\ncode\n```", "\n"}}, "");
    // Backticks followed by a backtick on their line open no fence: that is a code span.
    expectSplit("```` ``` ```` x\n````\ny\n````", {{content, "```` ``` ```` x", ""}, {content, "````\ny\n````", "\n"}}, "");
}

TEST(SplitBlocks, ListsKeepTheirBlankLines)
{
    expectSplit("- a\n\n- b\n\nPara", {{content, "- a\n\n- b", ""}, {content, "Para", "\n\n"}}, "");
    expectSplit("1. a\n\n\n    code in item\nafter\n\nx",
                {{content, "1. a\n\n\n    code in item\nafter", ""}, {content, "x", "\n\n"}}, "");
    // A line indented to the item's text belongs to the item, after blank lines too, whatever it holds: a
    // paragraph, a fence with blank lines and "#" lines in it, a heading.
    expectSplit("- item one\n\n  its second paragraph\n- item two\n",
                {{content, "- item one\n\n  its second paragraph\n- item two", ""}}, "\n");
    expectSplit("1. Step:\n\n   ```sh\n   # comment\n\n   make\n   ```\n2. Next\n   # Heading in the item\nText",
                {{content, "1. Step:\n\n   ```sh\n   # comment\n\n   make\n   ```\n2. Next\n   # Heading in the item\nText", ""}}, "");
    // Less indented than the item's text, it is not the item's: "1." takes three columns.
    expectSplit("1. a\n\n  b\n10. c\n  ```\nx\n```", {{content, "1. a", ""}, {content, "  b\n10. c", "\n\n"},
                                                        {content, "  ```\nx\n```", "\n"}}, "");
}

TEST(SplitBlocks, OpaqueBlocks)
{
    // Indented code ends at a blank line or at the first line that is not indented.
    expectSplit("    a\n\n    b\nc", {{opaque, "    a", ""}, {opaque, "    b", "\n\n"}, {content, "c", "\n"}}, "");
    // An HTML comment runs to the line that closes it, blank lines included, or to the end of the page.
    expectSplit("<!-- c\n\nmore -->\n\n[TOC]\n", {{opaque, "<!-- c\n\nmore -->", ""}, {content, "[TOC]", "\n\n"}}, "\n");
    expectSplit("<!-- a -->\ntext", {{opaque, "<!-- a -->", ""}, {content, "text", "\n"}}, "");
    expectSplit("<!-- c\nstill\n\n# H\n", {{opaque, "<!-- c\nstill\n\n# H\n", ""}}, "");
    expectSplit("[a]: https://x\n[^1]: note\n\ntext",
                {{opaque, "[a]: https://x\n[^1]: note", ""}, {content, "text", "\n\n"}}, "");
    // A thematic break or setext underline inside a paragraph keeps it one block.
    expectSplit("a\n***\nb\n===", {{content, "a\n***\nb\n===", ""}}, "");
}

// Read block by block, a page with comments means what cmark-gfm reads in the whole page.
TEST(SplitBlocks, CommentsSplitWhereCmarkGfmEndsThem)
{
    const QStringList pages{"Intro\n\n<!-- c\n\nmore -->\n\n[TOC]\n", "<!-- a -->\ntext\n\n# H\n",
                            "<!-- open\n\n# H\n\n- item\n", "<!-- a --> b\n<!-- c\n\n-->\nd\n"};
    for (const QString& page : pages) {
        QString byBlock;
        for (const SourceBlock& block : splitBlocks(page).blocks)
            byBlock += test::cmarkGfmHtml(block.text);
        EXPECT_EQ(byBlock, test::cmarkGfmHtml(page)) << page.toStdString();
    }
}

TEST(SplitBlocks, DebugText)
{
    EXPECT_EQ(SourceBlock({opaque, "    a very long indented code line", ""}).debugText(),
              "SourceBlock(opaque, \"    a very long inde\")");
}
