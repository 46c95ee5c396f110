/*
 * Checks that an InlineTagIndex kept up to date through update() reports exactly the tags that
 * extractInlineTags finds in the same text. The full scan is the reference after each edit, so
 * nothing here spells out the expected tags. One test applies chosen edits, the other a long
 * seeded run.
 */
#include "markdown/inline_tag_index.h"

#include "markdown/tags.h"

#include <gtest/gtest.h>
#include <random>

using namespace velumo;

namespace {

const QString kBody = QStringLiteral(
    "#alpha intro\n\n"
    "```\n#fenced\n```\n\n"
    "- item #beta and `#code`\n"
    "    #indented\n"
    "中文 #标签 text\r\n"
    "~~~\n#tilde\n~~~\n"
    "#gamma/ end #alpha\n");

} // namespace

// Each edit goes to a fresh index of the body and to one that has taken every edit before it.
TEST(InlineTagIndex, FollowsEditsExactlyAsAWholeScan)
{
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } edits[] = {
        {"a tag added to a line", "intro", "intro #delta"},
        {"a tag removed", "#beta ", ""},
        {"a line inserted", "中文", "new #eps line\n中文"},
        {"a fence opened: the lines after it are code", "- item", "```\n- item"},
        {"that fence closed again further on", "#gamma/", "```\n#gamma/"},
        {"a fence marker changed", "~~~\n#tilde", "```\n#tilde"},
        {"lines joined", "text\r\n", "text "},
        {"an indent removed", "    #indented", "#indented"},
        {"a CJK tag renamed", "#标签", "#标记"},
    };
    InlineTagIndex followed(kBody);
    QString body = kBody;
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        const QString edited = QString(body).replace(QString::fromUtf8(edit.from), QString::fromUtf8(edit.to));
        // An edit whose from text is no longer in the body would change nothing and pass without
        // testing anything.
        ASSERT_NE(edited, body);
        // The fresh index has seen only the body before this edit, so a failure of followed alone
        // points to state left by earlier updates.
        InlineTagIndex fresh(body);
        fresh.update(edited);
        followed.update(edited);
        EXPECT_EQ(fresh.tags(), extractInlineTags(edited));
        EXPECT_EQ(followed.tags(), extractInlineTags(edited));
        body = edited;
    }
    // Emptying the text and filling it again covers an update that shares no lines with the one
    // before.
    for (const QString& whole : {QString(), kBody}) {
        followed.update(whole);
        EXPECT_EQ(followed.tags(), extractInlineTags(whole));
    }
}

// Many small random edits (fixed seed) of a body rich in fences, indents and tags.
TEST(InlineTagIndex, StaysExactOverManyRandomEdits)
{
    const QStringList pieces{"\n", "```", "~~~", "#t", "#u ", "    ", "`", "<a #h>", "x", " ", "中", "#标", "\r\n"};
    std::mt19937 random(7);
    QString body = kBody;
    InlineTagIndex index(body);
    for (int step = 0; step < 400; ++step) {
        // The + 1 allows an insertion at the very end and keeps the modulo from dividing by zero
        // on an empty body.
        const int at = int(random() % (body.size() + 1));
        const int removed = std::min(int(random() % 4), int(body.size()) - at);
        body.replace(at, removed, pieces[int(random() % pieces.size())]);
        index.update(body);
        ASSERT_EQ(index.tags(), extractInlineTags(body)) << step << ": " << body.toStdString();
    }
}
