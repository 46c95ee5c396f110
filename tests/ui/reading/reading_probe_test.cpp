/*
 * Passes a function name and JSON arguments to the probe, then compares the JSON it prints with
 * the expected text. The rows cover taps on links, image sources and a Markdown parse, and each
 * must also end with exit code 0.
 */
#include "support/probe_run.h"

#include <gtest/gtest.h>

using namespace velumo::test;

TEST(ReadingProbe, answersTheReadingViewsFunctions)
{
    // Left without its outer braces so that each row can append its own key before closing the
    // object. The page lies at the top of the library, so "../other.md" points outside it and
    // gives no call.
    const QString library = R"("paths":["page.md","sub/other.md","sub/pic.png"],"pagePath":"page.md")";
    const struct {
        const char* name;
        QString args;
        // Null for the parse row, where the output is searched for "wikilink" instead of being
        // compared as a whole.
        const char* out;
    } cases[] = {
        {"ReadingContext.tapHref", "{" + library + R"(,"href":"sub/other.md"})", R"({"call":"openPage","value":"sub/other.md"})"},
        {"ReadingContext.tapHref", "{" + library + R"(,"href":"sub/gone.md"})", R"({"call":"missing","value":"sub/gone"})"},
        {"ReadingContext.tapHref", "{" + library + R"(,"href":"../other.md"})", R"({"call":null,"value":null})"},
        {"ReadingContext.tapHref", "{" + library + R"(,"href":"mailto:a@example.org"})", R"({"call":"external","value":"mailto:a@example.org"})"},
        {"ReadingContext.tapWiki", "{" + library + R"(,"target":"Nowhere"})", R"({"call":"missing","value":"Nowhere"})"},
        {"ReadingContext.image", "{" + library + R"(,"src":"velumo-embed:pic.png"})", R"({"kind":"file","value":"sub/pic.png"})"},
        {"ReadingContext.image", "{" + library + R"(,"src":"https://example.org/a.png"})", R"({"kind":"web","value":"https://example.org/a.png"})"},
        {"parseMarkdown", R"({"text":"[[a|b]]"})", nullptr},
    };
    for (const auto& c : cases) {
        const ProbeRun run = probe({"fn", c.name, c.args});
        EXPECT_EQ(run.code, 0) << c.name << run.err.toStdString();
        if (c.out)
            EXPECT_EQ(run.out.trimmed().toStdString(), c.out) << c.name << " " << c.args.toStdString();
        else
            EXPECT_TRUE(run.out.contains("wikilink")) << run.out.toStdString();
    }
}
