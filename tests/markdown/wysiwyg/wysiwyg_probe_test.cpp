// The probe functions of the block representation, run as the black-box tests run them.

#include "kit/json/json.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QProcess>

using velumo::kit::Json;

namespace {

// Runs the probe executable as "fn <function> <JSON arguments>" in a process of its own and parses
// what it prints on standard output as the result.
Json probe(const char* function, const Json& args)
{
    QProcess process;
    process.start(QStringLiteral(VELUMO_PROBE),
                  {QStringLiteral("fn"), QString::fromUtf8(function),
                   QString::fromUtf8(velumo::kit::encodeJsonCompact(args))});
    process.waitForFinished(30000);
    // The probe's standard error becomes the failure message. An ASSERT would not compile here, as
    // it needs a function that returns void.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return velumo::kit::parseJson(process.readAllStandardOutput());
}

} // namespace

TEST(WysiwygProbe, FunctionsRoundTrip)
{
    // Splits into five blocks: front matter, heading, list with its nested item, "end", and the
    // indented code, which is opaque at index 4.
    const std::string page = "---\nx: 1\n---\n# T\n\n- [x] a\n  - b\n\nend\n\n    code\n";
    EXPECT_EQ(probe("fidelityRoundTrip", {{"text", page}}), Json(page));
    EXPECT_EQ(probe("adapterRoundTrip", {{"text", "1. a\n1. b"}}), Json("1. a\n2. b"));
    const Json split = probe("splitBlocks", {{"text", page}});
    EXPECT_EQ(split["blocks"].size(), 5u);
    EXPECT_EQ(split["blocks"][4]["kind"], "opaque");
    const Json blocks = probe("parseBlock", {{"source", "**b** [[P|p]]\n\n| a |\n|---|\n| 1 |"}});
    EXPECT_EQ(blocks[0]["spans"][0], (Json{{"text", "b"}, {"bold", true}}));
    EXPECT_EQ(probe("serializeBlocks", {{"blocks", blocks}}), Json("**b** [[P|p]]\n\n| a |\n| --- |\n| 1 |"));
}
