#include "markdown/wysiwyg/caret_places.h"

#include <gtest/gtest.h>

using namespace velumo;
namespace rt = velumo::kit::richtext;

namespace {

// "‸" marks the caret in the Markdown; `path` and `offset` are the same place in the rich-text document.
struct CaretCase {
    const char* markdown;
    rt::Path path;
    int offset;
    bool toRich = true;     // the Markdown offset leads to the rich-text position
    bool toSource = true;   // and back
};

const QChar kCaret(0x2038);

} // namespace

TEST(CaretPlaces, TheSamePlaceInBothEditors)
{
    const CaretCase cases[] = {
        {"# Ti‸tle\n", {0}, 2},
        {"# ‸Title\n\nText.\n", {0}, 0},
        {"# Title\n\nSome **bold‸** text.\n", {1}, 9},
        {"# Title\n\nSome **bold** t‸ext.\n", {1}, 11},
        {"*it‸alic* word\n", {0}, 2},
        {"- one\n- tw‸o\n", {1}, 2},
        {"---\ntags: [a]\n---\n\nBody te‸xt.\n", {0}, 7},
        {"See [[Target|alias]] and mo‸re.\n", {0}, 16},
        {"First.\n\nSecond.\n\nThird ‸line.\n", {2}, 6},
        {"Line one\nline t‸wo\n", {0}, 15},
        // At the start of a list item's line, before its mark: that item's start.
        {"- one\n‸- two\n", {1}, 0, true, false},
        // In the blank lines between blocks: the end of the text before them.
        {"First.\n‸\nSecond.\n", {0}, 6, true, false},
        // In the front matter: the start of the text.
        {"---\ntags: [‸a]\n---\n\nBody.\n", {0}, 0, true, false},
        // Past the end: the end of the last text.
        {"First.\n\nLast.\n‸", {1}, 5, true, false},
    };
    for (const CaretCase& c : cases) {
        const QString marked = QString::fromUtf8(c.markdown);
        SCOPED_TRACE(c.markdown);
        const int at = int(marked.indexOf(kCaret));
        ASSERT_GE(at, 0);
        QString markdown = marked;
        markdown.remove(at, 1);
        if (c.toRich) {
            const std::optional<rt::Position> position = richPositionOf(markdown, at);
            ASSERT_TRUE(position);
            EXPECT_EQ(position->path, c.path);
            EXPECT_EQ(position->offset, c.offset);
        }
        if (c.toSource) {
            EXPECT_EQ(markdownOffsetOf(markdown, {c.path, c.offset}), at);
        }
    }
}

TEST(CaretPlaces, NoTextNoPlace)
{
    EXPECT_FALSE(richPositionOf(QString(), 0));
    EXPECT_FALSE(markdownOffsetOf(QStringLiteral("Text.\n"), {{3}, 0}));
    EXPECT_FALSE(markdownOffsetOf(QStringLiteral("Text.\n"), {{}, 0}));
}
