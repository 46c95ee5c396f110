// PDF export: `bench_pdf_export [ROUNDS]` (default 3) exports a Markdown page of about four printed pages
// (headings, Latin and Chinese paragraphs, lists, tables, code and one embedded image) and reports the time
// from the request to the PDF written of
//   - the first PDF (the web engine starts: its processes, its profile),
//   - every further PDF of the same page (the engine already running),
// and the size of the file. Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "host/html_printer.h"
#include "kit/async/completer.h"
#include "kit/async/wait_for.h"
#include "markdown/page_export.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

using namespace velumo;

namespace {

QString pageText()
{
    QString text = QStringLiteral("# Field notes\n\n![river](river.png)\n\n");
    for (int section = 1; section <= 4; ++section) {
        text += QStringLiteral("## Section %1\n\n").arg(section);
        for (int p = 0; p < 4; ++p)
            text += QStringLiteral("Lorem ipsum dolor sit amet, **consectetur** adipiscing elit, sed do eiusmod tempor "
                                   "incididunt ut labore et dolore magna aliqua. 这是一个用于测试的中文段落，包含一些常用汉字。"
                                   "See [the notes](https://example.com/notes) and `inline code`.\n\n");
        text += QStringLiteral("- first point\n- second point with *emphasis*\n  - nested point\n\n");
        text += QStringLiteral("| Name | Count | Note |\n|---|---:|---|\n| alpha | 1 | short |\n| beta | 22 | longer note |\n\n");
        text += QStringLiteral("```cpp\nint main() {\n    return 0;\n}\n```\n\n");
    }
    return text;
}

QByteArray imageBytes()
{
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(230, 210, 170));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QCoro::Task<std::optional<QString>> exportPdf(QString html, QString path, QWidget* window)
{
    kit::Completer<std::optional<QString>> outcome;
    host::HtmlPrinter::print({std::move(html), std::move(path), std::nullopt, window},
                             [outcome](std::optional<QString> error) mutable { outcome.complete(std::move(error)); });
    co_return co_await outcome;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 3;

    const QByteArray image = imageBytes();
    const ExportedPage page = exportPage([&](const QString&) { return std::optional<QByteArray>(image); }, true,
                                         pageText(), QStringLiteral("Field notes"));
    QTemporaryDir folder;
    QWidget window;
    std::printf("document: %lld bytes of HTML\n", static_cast<long long>(page.html.toUtf8().size()));
    for (int round = 0; round < rounds; ++round) {
        const QString path = folder.filePath(QStringLiteral("page-%1.pdf").arg(round));
        QElapsedTimer timer;
        timer.start();
        const std::optional<QString> error = kit::waitFor(exportPdf(page.html, path, &window));
        const double seconds = timer.nsecsElapsed() / 1e9;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (error) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(*error));
            return 1;
        }
        std::printf("%s PDF: %.3f s, %lld bytes\n", round == 0 ? "first" : "next ", seconds,
                    static_cast<long long>(QFileInfo(path).size()));
    }
    return 0;
}
