#include "host/html_printer.h"

#include "kit/async/completer.h"
#include "kit/async/manual_scheduler.h"
#include "kit/async/wait_for.h"
#include "markdown/page_export.h"
#include "support/loopback_http_server.h"
#include "support/test_files.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWidget>
#include <gtest/gtest.h>

using namespace velumo;
using host::HtmlPrinter;

namespace {

// The web engine shares OpenGL contexts with the application, which must be said before it exists.
const bool shareContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Runs a print job to its end; every answer it gives is counted in `answers`.
QCoro::Task<std::optional<QString>> printed(host::HtmlPrintJob job, std::shared_ptr<int> answers,
                                            host::HtmlPrinterOptions options = {})
{
    kit::Completer<std::optional<QString>> outcome;
    HtmlPrinter::start(
        std::move(job),
        [outcome, answers](std::optional<QString> error) mutable {
            ++*answers;
            outcome.complete(std::move(error));
        },
        options);
    co_return co_await outcome;
}

// The answer to "exportPdf": "none" or the error's code and message.
QCoro::Task<QString> exportPdf(const kit::MethodChannel& app, QString html, QString path)
{
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("html"), html);
    arguments.insert(QString::fromLatin1("path"), path);
    try {
        const QString method = QString::fromLatin1("exportPdf");
        const QVariant argument = arguments;
        const QVariant result = co_await app.invokeMethod(method, argument);
        co_return result.isNull() ? QString::fromLatin1("none") : result.toString();
    } catch (const kit::PlatformException& error) {
        co_return error.code() + QLatin1Char(' ') + error.message();
    }
}

// Printers go away on the event loop's next turn; the test waits for it, so none outlives the test.
void removeFinishedPrinters()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::optional<QString> printNow(host::HtmlPrintJob job, host::HtmlPrinterOptions options = {})
{
    auto answers = std::make_shared<int>(0);
    const auto outcome = kit::waitFor(printed(std::move(job), answers, options));
    removeFinishedPrinters();
    EXPECT_EQ(*answers, 1);
    return outcome;
}

// Output of a poppler tool for a PDF file.
QString poppler(const QString& tool, const QString& pdf)
{
    QProcess process;
    process.start(tool, {pdf, tool == QLatin1String("pdftotext") ? QStringLiteral("-") : QStringLiteral("-list")});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)").arg(tool, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The sizes ("WxH") of the images pdfimages lists, masks left out.
QStringList imageSizes(const QString& pdf)
{
    QStringList sizes;
    for (const QString& line : poppler(QStringLiteral("pdfimages"), pdf).split(u'\n').mid(2)) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() > 4 && fields[2] == QLatin1String("image"))
            sizes.append(fields[3] + u'x' + fields[4]);
    }
    return sizes;
}

// A PNG of noise, which does not compress: about 3 MB.
QByteArray noiseImage()
{
    QImage image(1000, 900, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The top-left corner, in points, of the first word pdftotext finds on the first page.
QPointF firstWordCorner(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(-1))
        return {-1, -1};
    static const QRegularExpression word(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)")re"));
    const QRegularExpressionMatch match = word.match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QPointF(-1, -1);
}

// The leftmost and topmost dark pixel of the first page rendered at 72 dpi (one pixel a point): where the
// ink of a printed page, which holds pictures rather than text, begins.
QPoint firstInk(const QString& pdf, const QString& folder)
{
    const QString prefix = QDir(folder).filePath(QStringLiteral("page"));
    if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                       QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix})
        != 0)
        return {-1, -1};
    const QImage page(prefix + QStringLiteral(".png"));
    QPoint ink(page.width(), page.height());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                ink = QPoint(std::min(ink.x(), x), std::min(ink.y(), y));
    return ink;
}

QString document(const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><title>Page</title></head><body>%1</body></html>").arg(body);
}

} // namespace

TEST(HtmlPrinter, ExportsWritePdfsWhoseTextCanBeReadAlsoForLargeDocumentsAndSeveralAtOnce)
{
    QTemporaryDir folder;
    QWidget window;
    kit::BinaryMessenger appEnd;
    kit::BinaryMessenger hostEnd;
    kit::BinaryMessenger::link(appEnd, hostEnd);
    host::NativeChannel host(&hostEnd, &window, HtmlPrinter::print);
    const kit::MethodChannel app(QStringLiteral("velumo/platform"), &appEnd);

    // Exported pages, one over 3 MB with its image embedded.
    const QByteArray image = noiseImage();
    const auto reader = [&](const QString& source) {
        return source == QLatin1String("noise.png") ? std::optional<QByteArray>(image) : std::nullopt;
    };
    const QString large = exportPage(reader, true,
                                     QStringLiteral("# Large opening\n\n![noise](noise.png)\n\nÜberschrift 中文\n\n"
                                                    "after the image\n\nLARGE-END\n"),
                                     QStringLiteral("Large"))
                              .html;
    ASSERT_GT(large.toUtf8().size(), 3'000'000);
    const QString small = exportPage(reader, true, QStringLiteral("# Small heading\n\nSMALL-END\n"), QStringLiteral("Small")).html;

    const QString largePdf = folder.filePath(QStringLiteral("large.pdf"));
    const QString smallPdf = folder.filePath(QStringLiteral("small.pdf"));
    auto largeTask = exportPdf(app, large, largePdf);
    auto smallTask = exportPdf(app, small, smallPdf);
    EXPECT_EQ(kit::waitFor(std::move(largeTask)), QStringLiteral("none"));
    EXPECT_EQ(kit::waitFor(std::move(smallTask)), QStringLiteral("none"));
    EXPECT_TRUE(HtmlPrinter::running().isEmpty());
    removeFinishedPrinters();

    const QString largeText = poppler(QStringLiteral("pdftotext"), largePdf);
    for (const char* text : {"Large opening", "Überschrift", "after the image", "LARGE-END"})
        EXPECT_TRUE(largeText.contains(QString::fromUtf8(text))) << text << "\n" << largeText.toStdString();
    EXPECT_TRUE(imageSizes(largePdf).contains(QStringLiteral("1000x900"))) << imageSizes(largePdf).join(u' ').toStdString();
    const QString smallText = poppler(QStringLiteral("pdftotext"), smallPdf);
    EXPECT_TRUE(smallText.contains(QStringLiteral("SMALL-END"))) << smallText.toStdString();
    EXPECT_FALSE(smallText.contains(QStringLiteral("LARGE"))) << smallText.toStdString();
}

// The page's own margins hold on the paper: 16 mm (45.4 pt) left, 18 mm (51.0 pt) top.
TEST(HtmlPrinter, ExportedPagesKeepTheirMargins)
{
    QTemporaryDir folder;
    QWidget window;
    const QString html = exportPage({}, true, QStringLiteral("First words of the page\n"), QStringLiteral("Margins")).html;
    const QString pdf = folder.filePath(QStringLiteral("margins.pdf"));
    EXPECT_EQ(printNow({html, pdf, std::nullopt, &window}), std::nullopt);
    const QPointF corner = firstWordCorner(pdf);
    EXPECT_NEAR(corner.x(), 16 / 25.4 * 72, 1.5);
    EXPECT_GE(corner.y(), 18 / 25.4 * 72);
}

// The PDF's text is the page's: Chinese that a font draws with the glyphs of CJK radicals and strokes
// (文, 气, 门, 一 in Noto CJK) reads as the ideographs, not as ⽂, ⽓, ⻔ or ㇐, so the PDF can be searched for
// them; text in the page that is a radical itself stays a radical.
TEST(HtmlPrinter, ThePdfsTextIsThePagesText)
{
    QTemporaryDir folder;
    QWidget window;
    const QString markdown = QStringLiteral("# 文章与天气\n\n门口有马和鱼，长风一起。Latin words stay.\n\n"
                                            "龙飞凤舞，见贝车页风。\n");
    const ExportedPage page = exportPage({}, true, markdown, QStringLiteral("天气"));
    const QString pdf = folder.filePath(QStringLiteral("chinese.pdf"));
    EXPECT_EQ(printNow({page.html, pdf, std::nullopt, &window}), std::nullopt);
    const auto squeezed = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    EXPECT_EQ(squeezed(poppler(QStringLiteral("pdftotext"), pdf)), squeezed(page.plainText));

    const QString radicalHtml = exportPage({}, true, QStringLiteral("部首⽂与文\n"), QStringLiteral("Radical")).html;
    const QString radicalPdf = folder.filePath(QStringLiteral("radical.pdf"));
    EXPECT_EQ(printNow({radicalHtml, radicalPdf, std::nullopt, &window}), std::nullopt);
    EXPECT_TRUE(poppler(QStringLiteral("pdftotext"), radicalPdf).contains(QStringLiteral("部首⽂")));
}

TEST(HtmlPrinter, RunsNoScriptsAndLoadsNothingFromOutsideTheDocument)
{
    QTemporaryDir folder;
    test::writeFile(folder.filePath(QStringLiteral("served/pixel.png")), QByteArray());
    QImage(8, 8, QImage::Format_RGB32).save(folder.filePath(QStringLiteral("secret.png")));
    test::writeFile(folder.filePath(QStringLiteral("secret.html")), "<p>SECRET-FRAME</p>");
    test::LoopbackHttpServer server(folder.filePath(QStringLiteral("served")));
    QWidget window;
    const QString html = document(
        QStringLiteral("<link rel=\"stylesheet\" href=\"%1/style.css\">"
                       "<p id=\"p\">STATIC-TEXT</p>"
                       "<script>document.getElementById('p').textContent = 'SCRIPT-RAN';</script>"
                       "<img src=\"%1/pixel.png\"><img src=\"%2\">"
                       "<iframe src=\"%3\"></iframe><iframe src=\"%1/frame.html\"></iframe>")
            .arg(server.origin(), QUrl::fromLocalFile(folder.filePath(QStringLiteral("secret.png"))).toString(),
                 QUrl::fromLocalFile(folder.filePath(QStringLiteral("secret.html"))).toString()));
    const QString pdf = folder.filePath(QStringLiteral("out.pdf"));

    EXPECT_EQ(printNow({html, pdf, std::nullopt, &window}), std::nullopt);
    const QString text = poppler(QStringLiteral("pdftotext"), pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("STATIC-TEXT"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCRIPT-RAN")));
    EXPECT_FALSE(text.contains(QStringLiteral("SECRET-FRAME")));
    // Blocked images show as the engine's broken-image marks, never as the file's own 8 by 8 pixels.
    EXPECT_FALSE(imageSizes(pdf).contains(QStringLiteral("8x8"))) << imageSizes(pdf).join(u' ').toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(HtmlPrinter, FailuresAreAnsweredOnceAndWriteNothing)
{
    QTemporaryDir folder;
    const QString html = document(QStringLiteral("<p>text</p>"));

    // The PDF's path names a folder.
    auto window = std::make_unique<QWidget>();
    const QString unwritable = folder.filePath(QStringLiteral("taken.pdf"));
    ASSERT_TRUE(QDir().mkpath(unwritable));
    EXPECT_EQ(printNow({html, unwritable, std::nullopt, window.get()}), QStringLiteral("PDF not written"));
    EXPECT_TRUE(QFileInfo(unwritable).isDir());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"taken.pdf"});

    // The PDF's folder does not exist: it is not made.
    const QString missing = folder.filePath(QStringLiteral("missing/out.pdf"));
    EXPECT_EQ(printNow({html, missing, std::nullopt, window.get()}), QStringLiteral("PDF not written"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("missing"))));

    // The main window went away while the document loaded.
    const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
    auto answers = std::make_shared<int>(0);
    auto task = printed({html, pdf, std::nullopt, window.get()}, answers);
    window.reset();
    EXPECT_EQ(kit::waitFor(std::move(task)), QStringLiteral("window closed"));
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // A document that does not finish loading in time is given up, once, whatever the page does later: the
    // printer goes, and its page with it.
    QWidget other;
    kit::ManualScheduler scheduler;
    auto late = printed({html, pdf, std::nullopt, &other}, answers, {&scheduler, 1000});
    scheduler.advanceBy(999);
    ASSERT_EQ(HtmlPrinter::running().size(), 1);
    const QPointer<HtmlPrinter> given = HtmlPrinter::running().first();
    const QPointer<QWebEnginePage> page = given->findChild<QWebEnginePage*>();
    ASSERT_TRUE(page);
    scheduler.advanceBy(1);
    EXPECT_TRUE(HtmlPrinter::running().isEmpty());
    EXPECT_EQ(kit::waitFor(std::move(late)), QStringLiteral("the document did not finish loading"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !given && !page; }, 30000));
    EXPECT_EQ(*answers, 2);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST(HtmlPrinter, WithoutAFileThePrintDialogDecidesAndCancellingIsNoFailure)
{
    QTemporaryDir folder;
    auto owner = std::make_unique<QWidget>();
    QWidget& window = *owner;
    window.show();
    const QString html = document(QStringLiteral("<p>PRINTED-TEXT</p>"));
    const auto dialog = [&]() -> QPrintDialog* {
        QPrintDialog* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = window.findChild<QPrintDialog*>(QStringLiteral("print:dialog"))); }, 120'000);
        return found;
    };

    auto answers = std::make_shared<int>(0);
    auto cancelled = printed({html, std::nullopt, QStringLiteral("Notes"), &window}, answers);
    QPrintDialog* first = dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->printer()->docName(), QStringLiteral("Notes"));
    first->reject();
    EXPECT_EQ(kit::waitFor(std::move(cancelled)), std::nullopt);

    // Printing to a file through the dialog prints the document.
    removeFinishedPrinters();
    auto accepted = printed({html, std::nullopt, std::nullopt, &window}, answers);
    QPrintDialog* second = dialog();
    ASSERT_NE(second, nullptr);
    const QString pdf = folder.filePath(QStringLiteral("printed.pdf"));
    second->printer()->setOutputFileName(pdf);
    second->done(QDialog::Accepted); // as accepted, without the dialog's own settings replacing the file
    EXPECT_EQ(kit::waitFor(std::move(accepted)), std::nullopt);
    EXPECT_EQ(*answers, 2);
    removeFinishedPrinters();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // The printed page keeps the margins too (plus the plain document's own 8 px body margin).
    const QPoint ink = firstInk(pdf, folder.path());
    EXPECT_GE(ink.x(), int(16 / 25.4 * 72)) << ink.x();
    EXPECT_GE(ink.y(), int(18 / 25.4 * 72)) << ink.y();

    // The main window goes away while its dialog is open.
    auto orphaned = printed({html, std::nullopt, std::nullopt, &window}, answers);
    ASSERT_NE(dialog(), nullptr);
    owner.reset();
    EXPECT_EQ(kit::waitFor(std::move(orphaned)), QStringLiteral("window closed"));
    removeFinishedPrinters();
    EXPECT_EQ(*answers, 3);
}
