/*
 * Checks how tags are read from the YAML block at the top of a page, cleaned up, and written back.
 * splitFrontmatter separates the block from the body and returns its tags, normalizeTags cleans a
 * list, and setFrontmatterTags changes the tags inside the page text. Fixed cases pin each of the
 * three; after them, round trips write tags and read them again, since whatever is written must
 * come back as the same tags with the body untouched. The last test feeds random YAML fragments to
 * the reader.
 */
#include "markdown/front_matter.h"

#include <gtest/gtest.h>
#include <random>

using namespace velumo;

namespace {

// Converts to UTF-8 standard strings, which gtest can compare with the literals and print
// readably.
std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

TEST(FrontMatter, Split)
{
    // A closed block is cut from the body even when its YAML is unusable; an unterminated one, or
    // one that does not start on the first line, stays in the body whole. Tags may be a list, a
    // single number or text split at commas. A leading "#" is stripped, empty and null entries are
    // dropped, and of two "tags" keys the first counts. Repeated tags are kept on reading, as the
    // alias case at the end shows.
    const struct {
        const char* text;
        const char* body;
        QStringList tags;
    } cases[] = {
        {"---\n---\nHello", "Hello", {}},
        {"---\ntags: [a, b]\n---\nbody", "body", {"a", "b"}},
        {"---\r\ntags: a, b\r\n...\r\nbody", "body", {"a", "b"}},
        {"---\ntags: [2024, '#x', '#', '']\n---\n", "", {"2024", "x"}},
        {"---\ntags: 7\n---\n", "", {"7"}},
        {"---\ntags:\n  - one\n  - ~\n  - '#two'\n---\nb", "b", {"one", "two"}},
        {"---\ntags: [a\n---\nbody", "body", {}},                       // not YAML
        {"---\n- a\n---\nbody", "body", {}},                             // not a mapping
        {"---\nTags: [a]\n---\n", "", {}},                              // key is case-sensitive
        {"--- \ntags: [a]\n---", "", {"a"}},                            // closing line at the end
        {"---\ntags: [a]\n", "---\ntags: [a]\n", {}},                   // unterminated
        {"\n---\ntags: [a]\n---\n", "\n---\ntags: [a]\n---\n", {}},
        {"---\ntags: a#b\n---\n", "", {"a#b"}},
        // "?" inside plain scalars of flow collections, anywhere in the block, reads as YAML has it.
        {"---\ntags: [todo?, work]\n---\n", "", {"todo?", "work"}},
        {"---\ntags: [work, what?] # note?\n---\n", "", {"work", "what?"}},
        {"---\ntags: [?a, 'it''s?', \"b?\", c ? d]\n---\n", "", {"?a", "it's?", "b?", "c ? d"}},
        {"---\ntitle: {q?: [x?]}\ntags: [a]\n---\n", "", {"a"}},
        {"---\nnote: |\n  [kept?]\ntags: [a?]\n---\n", "", {"a?"}},
        {"---\ntags: [a, ? b]\n---\n", "", {"a", "{b: ~}"}},       // "? " is a key there
        {"---\ntags: [a?, [b\n---\n", "", {}},                       // still not YAML
        // Lists of plain words, read without the YAML reader, and forms next to them that need it.
        {"---\ntags: [标签, read, home]\n---\nb", "b", {"标签", "read", "home"}},
        {"---\r\ntags: [work/project, v1.2, a-b_c, 2024]\r\n---\r\nb", "b", {"work/project", "v1.2", "a-b_c", "2024"}},
        {"---\ntags: [a,b,   c]\n---\n", "", {"a", "b", "c"}},
        {"---\ntags: [null, Null, NULL, x]\n---\n", "", {"x"}},
        {"---\ntags: [ a , b ]\n---\n", "", {"a", "b"}},
        {"---\ntags: [a, ]\n---\n", "", {"a"}},
        {"---\ntags: []\n---\n", "", {}},
        {"---\ntags: [a] # c\n---\n", "", {"a"}},
        {"---\ntags: [a]\ntitle: x\n---\n", "", {"a"}},
        {"---\ntags: [a]\ntags: [b]\n---\n", "", {"a"}},
        {"---\ntags: [-a, .b, a b, x:y]\n---\n", "", {"-a", ".b", "a b", "x:y"}},
        {"---\ntags: [a, &x b, *x]\n---\n", "", {"a", "b", "b"}},
    };
    for (const auto& c : cases) {
        const Frontmatter fm = splitFrontmatter(QString::fromUtf8(c.text));
        EXPECT_EQ(s(fm.body), c.body) << c.text;
        EXPECT_EQ(fm.tags, c.tags) << c.text;
    }
}

TEST(FrontMatter, ByteOrderMarkMeansNoBlock)
{
    // The mark stands before the dashes, so the first line no longer opens a block and the whole
    // text, mark included, is body.
    const QString text = QChar(0xFEFF) + QStringLiteral("---\ntags: [a]\n---\n");
    EXPECT_EQ(splitFrontmatter(text).body, text);
    EXPECT_TRUE(splitFrontmatter(text).tags.isEmpty());
}

TEST(FrontMatter, Normalize)
{
    EXPECT_EQ(normalizeTags({"  ##Work ", "work", "Work", "#", "", QString::fromUtf16(u"\u0085x\u3000"),
                             QString::fromUtf16(u"# \u2028#y")}),
              (QStringList{"Work", "work", "x", "y"}));
}

TEST(FrontMatter, SetTags)
{
    // Only the tags entry changes; other keys and comments keep their text. A list with one item
    // per line keeps that form and its indent, while comma-separated text becomes a bracketed
    // list. An empty tag list removes the entry, and the whole block if nothing else was in it,
    // but a block that was already empty stays. Where a block is unterminated, its text counts as
    // page text and a new block goes in front.
    const struct {
        const char* text;
        QStringList tags;
        const char* expected;
    } cases[] = {
        {"---\n---\nHello", {}, "---\n---\nHello"},
        {"---\n---\nHello", {"a"}, "---\ntags: [a]\n---\nHello"},
        {"page", {"a", "b"}, "---\ntags: [a, b]\n---\npage"},
        {"page\r\nmore", {"a"}, "---\r\ntags: [a]\r\n---\r\npage\r\nmore"},
        {"page", {}, "page"},
        {"---\ntags: [a]\n---\nbody", {}, "body"},
        {"---\ntitle: T\ntags:\n    - a\n    - b\n# note\nz: 1\n---\nbody", {"c", "d"},
         "---\ntitle: T\ntags:\n    - c\n    - d\n# note\nz: 1\n---\nbody"},
        {"---\ntags: a, b\n---\n", {"a", "b"}, "---\ntags: [a, b]\n---\n"},
        {"---\ntitle: T\n---\n", {"x"}, "---\ntitle: T\ntags: [x]\n---\n"},
        {"---\ntags:\n---\n", {"x"}, "---\ntags: [x]\n---\n"},
        {"---\ntitle: T\ntags: [a]\n---\n", {}, "---\ntitle: T\n---\n"},
        {"---\ntags: [a]\n", {"b"}, "---\ntags: [b]\n---\n---\ntags: [a]\n"},
        {"---\n---\n", {"c#", "-x", "two words", " "}, "---\ntags: [\"c#\", \"-x\", two words]\n---\n"},
        // Tags that YAML would read as something else are quoted, and read back as written.
        {"---\n---\n", {"null", "~", "? q", "a\"b\\c"}, "---\ntags: [\"null\", \"~\", \"? q\", \"a\\\"b\\\\c\"]\n---\n"},
        {"---\n---\n", {"todo?", "work"}, "---\ntags: [\"todo?\", work]\n---\n"},
        // A quoted key is the same key; items at column 0 belong to it.
        {"---\n\"tags\": [a]\n---\n", {"b"}, "---\ntags: [b]\n---\n"},
        {"---\ntags:\n- a\n- b\nz: 1\n---\n", {"c"}, "---\ntags:\n- c\nz: 1\n---\n"},
        // Mixed line breaks: every key survives; new lines take the text's line break.
        {"---\r\ntitle: T\ntags: [a]\r\nz: 1\n---\r\nbody", {"b"}, "---\r\ntitle: T\ntags: [b]\r\nz: 1\n---\r\nbody"},
        {"---\r\ntitle: T\r\n---\r\n", {"x"}, "---\r\ntitle: T\r\ntags: [x]\r\n---\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(setFrontmatterTags(QString::fromUtf8(c.text), c.tags)), c.expected) << c.text;
}

TEST(FrontMatter, WrittenTagsReadBack)
{
    // Each of these would be misread if written bare, or sits close to one that would: "~" is null
    // to YAML, "[x]" a list, "a: b" a mapping, and the line break, tab and control character have
    // to be escaped.
    const QStringList tags{"null", "NULL", "~", "? q", "a\nb", "tab\there", "c#", "-x", "[x]", "'q'", "50%", "a: b",
                           "2024", "true", "\x01"};
    // The first page gets a new block and the second already has a list with one item per line, so
    // both ways of writing tags are covered.
    for (const char* page : {"body", "---\ntags:\n  - old\n---\nbody"}) {
        const QString written = setFrontmatterTags(QString::fromUtf8(page), tags);
        EXPECT_EQ(splitFrontmatter(written).tags, tags) << s(written);
        EXPECT_EQ(s(splitFrontmatter(written).body), "body");
    }
}

// Tags drawn from YAML's indicators, blanks, CJK and control characters, written into three kinds of page
// and read back.
TEST(FrontMatter, GeneratedTagsReadBackAsNormalized)
{
    // No character here needs a surrogate pair, so picking single UTF-16 units never yields half a
    // character.
    const QString alphabet = QString::fromUtf16(u"?:-[]{}#&*!|>'\"%@`,.~ \t\u3000\u00a0\u0085\u2028"
                                                u"ab1_标签\u0001\u001f\u007f\\/");
    const char* pages[] = {"body", "---\ntitle: T\ntags: [old]\n---\nbody", "---\ntags:\n  - old\nz: 1\n---\nbody"};
    std::mt19937 random(20);
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 5; ++round) {
        QStringList tags;
        const int count = 1 + int(random() % 3);
        for (int t = 0; t < count; ++t) {
            QString tag;
            const int length = 1 + int(random() % 5);
            for (int i = 0; i < length; ++i)
                tag += alphabet.at(int(random() % alphabet.size()));
            tags << tag;
        }
        // The pages take turns, so over 3000 rounds each of the three is used 1000 times.
        const char* page = pages[round % std::size(pages)];
        const QString written = setFrontmatterTags(QString::fromUtf8(page), tags);
        const Frontmatter read = splitFrontmatter(written);
        // Drawn tags can be blank, repeated or start with "#", so the result is compared with
        // their normalized form: "#a" is expected back as "a".
        const bool same = read.tags == normalizeTags(tags) && read.body == QLatin1String("body");
        if (!same)
            ++failures;
        EXPECT_TRUE(same) << s(written) << " read as [" << s(read.tags.join(QStringLiteral("|"))) << "]";
    }
}

// Front matter the YAML reader refuses is read again with "?" scalars quoted: any text still ends in tags
// or none, never in a hang or a crash.
TEST(FrontMatter, GeneratedBrokenYamlReadsToSomeTags)
{
    // The pieces include "---" and line breaks, so a generated block can also close before its
    // intended end.
    const char* pieces[] = {"tags:", " ", "\n", "\r\n", "  - ", "[", "]", "{", "}", ",", "?", ": ", "#", "'", "\"",
                            "|", ">", "&a", "*a", "!t", "x", "标", "\\", "---"};
    std::mt19937 random(27);
    for (int round = 0; round < 3000; ++round) {
        QString yaml;
        const int count = 1 + int(random() % 24);
        for (int i = 0; i < count; ++i)
            yaml += QString::fromUtf8(pieces[random() % std::size(pieces)]);
        const Frontmatter read = splitFrontmatter(QStringLiteral("---\n") + yaml + QStringLiteral("\n---\nbody"));
        // After an early close the rest of the fragments belongs to the body: "x\n---\ny" leaves
        // "y\n---\nbody". That is why only the ending is certain. The tags are not checked, as
        // random fragments have no expected result.
        EXPECT_TRUE(read.body == QLatin1String("body") || read.body.endsWith(QLatin1String("body"))) << s(yaml);
    }
}
