/*
 * Runs the share actions of a page and checks what reaches the host and what the user is told. The
 * fixture puts recording functions in place of the host's share functions, each adding one line to
 * a shared list. A test starts an action on a page of a temporary library, then compares the
 * recorded lines and the message shown. Lines are mostly taken off the list as they are checked,
 * so what is left over would show up in the next check.
 */
#include "ui/editor_pane/share_menu.h"

#include "../actions/actions_fixture.h"
#include "platform/platform_services.h"
#include "platform/share_export.h"
#include "ui/widgets/engine_services.h"

#include <QFileInfo>

namespace velumo {
namespace {

TEST(SafeFileName, ReplacesForbiddenCharactersAndKeepsNamesShort)
{
    // Each forbidden character becomes its own underscore and runs are not merged: `?"` in the
    // second title gives two. Outer spaces are dropped, while a tab inside the title is replaced.
    // A title with nothing but spaces falls back to "page".
    const QList<std::pair<QString, QString>> cases = {
        {"   ", "page"},
        {"a/b:c*d?\"e\"<f>|g\\h", "a_b_c_d__e__f__g_h"},
        {"/:*", "___"},
        {" Tab\there ", "Tab_here"},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(safeFileName(title), name) << title.toStdString();
    const QString longTitle = QString(200, QChar(0x4E2D));   // 600 bytes of UTF-8
    const QString cut = safeFileName(longTitle);
    EXPECT_LE(cut.toUtf8().size(), 250);
    // 83 characters of 3 bytes make 249 bytes and one more would make 252, so the cut falls
    // between characters and leaves no broken one at the end.
    EXPECT_EQ(cut, QString(83, QChar(0x4E2D)));
}

// The host's share functions recorded instead of sent.
struct ShareFixture : test::ActionsFixture {
    QStringList calls;
    // When set, the PDF export throws this text before it records anything; the other recorders
    // ignore it.
    std::optional<QString> failWith;

    ShareFixture()
    {
        auto* services = new PlatformServices(nullptr);
        ShareExport& share = services->shareExport();
        share.exportPdf = [this](QString html, QString path) -> QCoro::Task<> {
            if (failWith)
                throw ShareExportException(*failWith);
            // The last field is 1 when the HTML holds the page's "Hello" and 0 when it doesn't.
            calls.append(QStringLiteral("pdf ") + path + QStringLiteral(" ") + QString::number(html.contains(QStringLiteral("Hello"))));
            co_return;
        };
        share.printHtml = [this](QString, QString title) -> QCoro::Task<> {
            calls.append(QStringLiteral("print ") + title);
            co_return;
        };
        share.copyRich = [this](QString html, QString text) -> QCoro::Task<> {
            calls.append(QStringLiteral("rich ") + html.trimmed() + QStringLiteral(" | ") + text.trimmed());
            co_return;
        };
        share.copyPlain = [this](QString text) -> QCoro::Task<> {
            calls.append(QStringLiteral("text ") + text.trimmed());
            co_return;
        };
        share.shareFiles = [this](QStringList paths, QRectF) -> QCoro::Task<> {
            // An empty list would give an empty name here instead of an out-of-range access.
            calls.append(QStringLiteral("share ") + QFileInfo(paths.value(0)).fileName());
            co_return;
        };
        attachPlatform(window.get(), services);
        // The page starts with a byte order mark and ends in CRLF. The recorders' trimming removes
        // outer line ends but not the mark, so the exact comparisons also prove that the mark was
        // dropped.
        openWith(QStringLiteral("Lib"), {{QStringLiteral("notes/Hello page.md"), "\xEF\xBB\xBFHello *there*.\r\n"}});
    }

    PageMeta page() const { return library().pageByPath(QStringLiteral("notes/Hello page.md")).value(); }
    void run(const QString& action, std::optional<PageMeta> meta = std::nullopt)
    {
        // The base class's `page` needs its full name because the `page()` above hides it.
        finish(runShareAction(this->ActionsFixture::page, *controller, meta ? *meta : page(), action));
    }
};

TEST_F(ShareFixture, EveryActionReachesTheHostWithItsMessage)
{
    int flushes = 0;
    controller->setFlushEditor([&] { ++flushes; });

    run(QStringLiteral("text"));
    EXPECT_EQ(calls.takeFirst(), QStringLiteral("text Hello there."));
    EXPECT_EQ(messages->message(), QStringLiteral("Copied to clipboard"));
    run(QStringLiteral("rich"));
    EXPECT_EQ(calls.takeFirst(), QStringLiteral("rich <p>Hello <em>there</em>.</p> | Hello there."));
    run(QStringLiteral("print"));
    EXPECT_EQ(calls.takeFirst(), QStringLiteral("print Hello page"));
    run(QStringLiteral("shareFile"));
    EXPECT_EQ(calls.takeFirst(), QStringLiteral("share Hello page.md"));
    EXPECT_EQ(flushes, 4);   // the open editor's edits are written before every read

    // Export as PDF: the dialog proposes the name with its suffix; a typed name without one gets it.
    const QString target = folder(QStringLiteral("out")) + QStringLiteral("/report");
    // The task is kept instead of going through `run()`, since the save dialog has to be answered
    // while the export is still pending.
    auto exporting = runShareAction(ActionsFixture::page, *controller, page(), QStringLiteral("pdf"));
    const QuestionInfo asked = reply(target);
    finish(std::move(exporting));
    EXPECT_EQ(asked.kind, QuestionKind::saveFile);
    EXPECT_EQ(asked.text, QStringLiteral("Hello page.pdf"));
    EXPECT_EQ(calls.takeFirst(), QStringLiteral("pdf ") + target + QStringLiteral(".pdf 1"));
    EXPECT_EQ(messages->message(), QStringLiteral("Exported: report.pdf"));

    run(QStringLiteral("sharePdf"));
    // One action makes two host calls in order: the PDF is written first, then that file is
    // shared.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls.at(0).endsWith(QStringLiteral("velumo-share/Hello page.pdf 1"))) << calls.at(0).toStdString();
    EXPECT_EQ(calls.at(1), QStringLiteral("share Hello page.pdf"));
    calls.clear();

    failWith = QStringLiteral("printing unavailable");
    run(QStringLiteral("sharePdf"));
    EXPECT_EQ(messages->message(), QStringLiteral("Export failed: printing unavailable"));
    // An empty list also shows that nothing was shared after the failed export.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ShareFixture, AMissingOrOversizedFileIsRefusedWithAMessage)
{
    // Taken while the file still exists, so that the later runs don't depend on looking the page
    // up again.
    const PageMeta meta = page();
    QFile::remove(file(QStringLiteral("notes/Hello page.md")));
    run(QStringLiteral("text"), meta);
    EXPECT_TRUE(messages->message().startsWith(QStringLiteral("Export failed: "))) << messages->message().toStdString();
    EXPECT_TRUE(calls.isEmpty());

    QFile big(file(QStringLiteral("notes/Hello page.md")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing gives a file one byte over the limit without building its content in memory.
    ASSERT_TRUE(big.resize(kMaxSharedPageBytes + 1));
    big.close();
    run(QStringLiteral("rich"), meta);
    EXPECT_EQ(messages->message(), QStringLiteral("Export failed: the page is larger than 32 MB"));
    EXPECT_TRUE(calls.isEmpty());
}

// Images are read only through real folders of the library: a linked folder inside it may lead anywhere.
TEST_F(ShareFixture, ImagesAreReadOnlyThroughRealFoldersOfTheLibrary)
{
    const QString outside = folder(QStringLiteral("outside"));
    test::writeFile(outside + QStringLiteral("/secret.png"), "secret");
    test::writeFile(file(QStringLiteral("notes/pics/pic.png")), "inside");
    // The second image's path looks as if it stays in the library, but the link takes it to the
    // outside folder.
    ASSERT_TRUE(QFile::link(outside, file(QStringLiteral("notes/linkdir"))));
    test::writeFile(file(QStringLiteral("notes/Hello page.md")), "![a](pics/pic.png) ![b](linkdir/secret.png)\n");
    settle();

    run(QStringLiteral("rich"));
    ASSERT_EQ(calls.size(), 1);
    const QString rich = calls.takeFirst();
    EXPECT_TRUE(rich.contains(QStringLiteral("data:image/png;base64,") + QByteArray("inside").toBase64())) << rich.toStdString();
    EXPECT_FALSE(rich.contains(QString::fromLatin1(QByteArray("secret").toBase64()))) << rich.toStdString();
    // The refused image leaves its alt text in the output, and the rest of the page is still
    // copied.
    EXPECT_TRUE(rich.contains(QStringLiteral("<span class=\"missing\">[b]</span>"))) << rich.toStdString();
}

} // namespace
} // namespace velumo
