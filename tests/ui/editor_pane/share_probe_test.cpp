// `velumo-probe ui` shares the open page through the title bar's share menu: both copies reach the
// clipboard and "Export as PDF…" writes the file chosen in the save dialog, with the suffix added. Every
// route tells its outcome: the title bar's menu and the File menu show what was exported, and a failure.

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
    QTemporaryDir library;
    QTemporaryDir out;
    writeFile(library.filePath(QStringLiteral("a.md")), "Hello **world**\r\n\r\n- one\r\n");
    const QByteArray script = QStringLiteral("settle\n"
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
                                             "settle\n"
                                             "tree snackBar:text\n"
                                             "click shareButton\n"
                                             "answer pdf\n"
                                             "pick %2\n"
                                             "settle\n"
                                             "tree snackBar:text\n"
                                             "menu File>Export as PDF…\n"
                                             "pick %3\n"
                                             "settle\n"
                                             "tree snackBar:text\n")
                                  .arg(out.filePath(QStringLiteral("report")), out.filePath(QStringLiteral("missing/folder/x")),
                                       out.filePath(QStringLiteral("from menu")))
                                  .toUtf8();
    const test::ProbeRun run = test::probeUi(script, {QStringLiteral("--open"), library.path()});
    ASSERT_TRUE(test::allCommandsOk(run, 25));
    const QList<kit::Json> lines = run.jsonLines();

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

    // The message each route left: exported, failed (the folder does not exist), exported from the menu.
    const auto message = [&](int line) { return lines[line]["tree"][0]["text"]; };
    EXPECT_EQ(message(15), "Exported: report.pdf") << lines[15].dump();
    EXPECT_EQ(message(20), "Export failed: PDF not written") << lines[20].dump();
    EXPECT_EQ(message(24), "Exported: from menu.pdf") << lines[24].dump();
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("from menu.pdf"))));
}
