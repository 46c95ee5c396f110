// velumo-probe's Markdown entries, run as the black-box tests run them.

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the program to its end and returns its standard output without the final line break. The
// exit code is handed out only on request.
QString probe(const QStringList& args, int* exitCode = nullptr)
{
    QProcess process;
    process.start(QStringLiteral(VELUMO_PROBE), args);
    process.waitForFinished();
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(MarkdownProbe, TreeAndFunctions)
{
    // The wikilink node appears because "wiki" is in syntaxes. The line break stays inside the
    // text child after it.
    EXPECT_EQ(probe({"md-tree", R"({"text":"a *b* [[c|d]]\nx","syntaxes":["wiki"]})"}).toStdString(),
              R"([{"tag":"p","attrs":{},"children":["a ",{"tag":"em","attrs":{},"children":["b"]}," ",)"
              R"({"tag":"wikilink","attrs":{"target":"c"},"children":["d"]},"\nx"]}])");
    EXPECT_EQ(probe({"fn", "setFrontmatterTags", R"({"text":"body","tags":["a","b"]})"}).toStdString(),
              R"("---\ntags: [a, b]\n---\nbody")");
    // The range ends at 5, not 4, because it takes in the blank after the tag.
    EXPECT_EQ(probe({"fn", "inlineTagRanges", R"({"text":"a #x b","tag":"x","skip":[]})"}).toStdString(), "[[2,5]]");
    EXPECT_EQ(probe({"fn", "extractLinkTargets", R"({"body":"[[a]] ![[b c.png]]"})"}).toStdString(), R"(["a","b c.png"])");
    int exitCode = 0;
    // An unknown syntax name must end in exit code 1.
    probe({"md-tree", R"({"text":"x","syntaxes":["nope"]})"}, &exitCode);
    EXPECT_EQ(exitCode, 1);
}
