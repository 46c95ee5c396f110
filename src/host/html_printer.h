#pragma once
// The off-screen web page that renders one HTML document and prints it: to a PDF file without any dialog,
// or through the print dialog (a window-modal sheet of the main window) when no file is given. A PDF
// file's text reads as the document's (pdf_text_layer.h).
//
// The document is loaded from a private temporary file (never through setHtml, which shows documents over
// 2 MB blank), with scripts off, and every request that leaves the document is blocked: data: URLs (the
// embedded images) are all it may load. Each printer answers `done` exactly once, also when its document
// never finishes loading (after the load timeout), and lives until then in running(). Several printers can
// be at work at once, each with its own page. UI thread only.
//
// The web engine wants Qt::AA_ShareOpenGLContexts set before the QApplication is created; as root it runs
// without its sandbox, and under the offscreen platform without the GPU (both arranged here on first use).

#include "host/native_channel.h"
#include "kit/async/scheduler.h"

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

class QPrinter;
class QWebEnginePage;

namespace velumo::host {

struct HtmlPrinterOptions {
    kit::Scheduler* scheduler = nullptr; // the system scheduler when null
    // For loading the document, then for writing its PDF or printing it (the dialog's time not counted).
    qint64 timeoutMs = 60'000;
};

class HtmlPrinter : public QObject {
    Q_OBJECT
public:
    using Options = HtmlPrinterOptions;

    // Starts printing `job`; `done` receives none for success, else the error text: the load failure,
    // "window closed", "PDF not written" or the timeout's text. Printing through the dialog reports success
    // whether the user printed or cancelled. Never throws.
    static void start(HtmlPrintJob job, HtmlPrintDone done, Options options = {});
    // start with the default options: the form NativeChannel takes.
    static void print(HtmlPrintJob job, HtmlPrintDone done) { start(std::move(job), std::move(done)); }

    // The printers at work, oldest first.
    static const QList<HtmlPrinter*>& running();

    ~HtmlPrinter() override;

private:
    HtmlPrinter(HtmlPrintJob job, HtmlPrintDone done, Options options);
    enum class Phase { loading, dialog, printing, finished };

    void load();
    void startTimeout();
    void loaded(bool ok);
    void savePdf();
    void showPrintDialog();
    void finish(std::optional<QString> error);

    HtmlPrintJob m_job;
    HtmlPrintDone m_done;
    Options m_options;
    QTemporaryDir m_folder;
    Phase m_phase = Phase::loading;
    QWebEnginePage* m_page = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QUrl m_document;
    kit::Scheduler::TimerId m_timeout = 0;
};

} // namespace velumo::host
