// `velumo-probe ui` shares the open page through the title bar's share menu: both copies reach the
// clipboard and "Export as PDF…" writes the file chosen in the save dialog, with the suffix added.

#include "kit/json/json.h"
#include "support/probe_run.h"
#include "support/test_files.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velumo;
using velumo::test::writeFile;

TEST(ShareProbe, CopiesAndPdfExportGoThroughTheShareMenu)
{
    QTemporaryDir appData;
    QTemporaryDir library;
    QTemporaryDir scripts;
    QTemporaryDir out;
    writeFile(library.filePath(QStringLiteral("a.md")), "Hello **world**\r\n\r\n- one\r\n");
    const QString script = scripts.filePath(QStringLiteral("script.txt"));
    writeFile(script, QStringLiteral("settle\n"
                                     "click page:a.md\n"
                                     "settle\n"
                                     "click shareButton\n"
                                     "answer text\n"
                                     "settle\n"
                                     "clipboard\n"
                                     "click shareButton\n"
                                     "answer rich\n"
                                     "settle\n"
                                     "clipboard\n"
                                     "click shareButton\n"
                                     "answer pdf\n"
                                     "pick %1\n"
                                     "settle\n")
                          .arg(out.filePath(QStringLiteral("report")))
                          .toUtf8());
    const test::ProbeRun run = test::probe({QStringLiteral("ui"), QStringLiteral("--appdata"), appData.path(),
                                            QStringLiteral("--open"), library.path(), QStringLiteral("--script"), script});
    const QList<kit::Json> lines = run.jsonLines();
    ASSERT_EQ(lines.size(), 15) << run.err.constData();
    for (const kit::Json& line : lines)
        EXPECT_EQ(line["ok"], true) << line.dump();
    EXPECT_EQ(run.code, 0);

    // Plain text: the rendered page, line ends as LF; no HTML offered.
    const kit::Json& plain = lines[6];
    ASSERT_TRUE(plain["text"].is_string()) << plain.dump();
    const std::string text = plain["text"];
    EXPECT_NE(text.find("Hello world"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(text.find("**"), std::string::npos) << text;
    EXPECT_TRUE(plain["html"].is_null()) << plain.dump();

    // Rich text: the body as HTML, with the same plain text beside it.
    const kit::Json& rich = lines[10];
    ASSERT_TRUE(rich["html"].is_string()) << rich.dump();
    const std::string html = rich["html"];
    EXPECT_NE(html.find("<strong>world</strong>"), std::string::npos) << html;
    EXPECT_EQ(rich["text"], plain["text"]);

    // The PDF went to the chosen name with ".pdf" added, and says what the page says.
    const QString pdf = out.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(-1));
    EXPECT_TRUE(pdftotext.readAllStandardOutput().contains("Hello world"));
}
