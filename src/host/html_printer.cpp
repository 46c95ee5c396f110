#include "host/html_printer.h"

#include "host/pdf_text_layer.h"
#include "kit/error.h"
#include "kit/fs/atomic_write.h"
#include "markdown/page_export.h"
#include "ui/widgets/dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>
#include <unistd.h>

namespace velumo::host {

namespace {

// Lets the documents being printed load and nothing else: no other file, no network. Images embedded as
// data: URLs are part of the document.
class DocumentsOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme() == QLatin1String("data"))
            return;
        const QMutexLocker lock(&m_mutex);
        if (!m_documents.contains(url.toString()))
            info.block(true);
    }

    void allow(const QUrl& document)
    {
        const QMutexLocker lock(&m_mutex);
        m_documents.insert(document.toString());
    }

    void forget(const QUrl& document)
    {
        const QMutexLocker lock(&m_mutex);
        m_documents.remove(document.toString());
    }

private:
    QMutex m_mutex; // requests may be looked at off the UI thread
    QSet<QString> m_documents;
};

struct PrintEngine {
    QWebEngineProfile* profile;
    DocumentsOnly* interceptor;
};

// Chromium reads its switches when its first profile is made: as root it refuses to start with its
// sandbox, and the offscreen platform has no GPU to give it.
void prepareChromiumSwitches()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (geteuid() == 0 && !flags.contains("--no-sandbox"))
        flags += " --no-sandbox";
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !flags.contains("--disable-gpu"))
        flags += " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

// One private profile for all printers: kept in memory only, scripts off, no access from the document to
// other files or the network.
const PrintEngine& printEngine()
{
    static const PrintEngine engine = [] {
        prepareChromiumSwitches();
        auto* profile = new QWebEngineProfile(qApp); // no storage name: nothing is written to disk
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        QWebEngineSettings* settings = profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        auto* interceptor = new DocumentsOnly(profile);
        profile->setUrlRequestInterceptor(interceptor);
        return PrintEngine{profile, interceptor};
    }();
    return engine;
}

// The exported page's own margins on the paper of the user's region (Letter where it is the custom, else
// A4). The web engine lays pages out with these margins and ignores the document's @page rule.
QPageLayout pageLayout()
{
    const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    const QMarginsF margins(kPrintMarginHorizontalMm, kPrintMarginVerticalMm, kPrintMarginHorizontalMm,
                            kPrintMarginVerticalMm);
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait, margins,
                       QPageLayout::Millimeter);
}

QList<HtmlPrinter*>& runningList()
{
    static QList<HtmlPrinter*> printers;
    return printers;
}

} // namespace

void HtmlPrinter::start(HtmlPrintJob job, HtmlPrintDone done, Options options)
{
    auto* printer = new HtmlPrinter(std::move(job), std::move(done), options);
    runningList().append(printer);
    printer->load();
}

const QList<HtmlPrinter*>& HtmlPrinter::running()
{
    return runningList();
}

HtmlPrinter::HtmlPrinter(HtmlPrintJob job, HtmlPrintDone done, Options options)
    : m_job(std::move(job)), m_done(std::move(done)), m_options(options),
      m_folder(QDir::tempPath() + QStringLiteral("/velumo-print-XXXXXX"))
{
    if (!m_options.scheduler)
        m_options.scheduler = &kit::systemScheduler();
}

HtmlPrinter::~HtmlPrinter()
{
    if (!m_document.isEmpty())
        printEngine().interceptor->forget(m_document);
}

void HtmlPrinter::load()
{
    startTimeout();

    // The folder is the user's alone (0700) and the file too; a UTF-8 byte order mark tells the engine the
    // encoding whatever the document declares.
    QFile file(m_folder.filePath(QStringLiteral("document.html")));
    if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(QByteArrayLiteral("\xEF\xBB\xBF") + m_job.html.toUtf8()) < 0 || !file.flush()) {
        finish(QStringLiteral("the document could not be prepared: ") + file.errorString());
        return;
    }
    file.close();

    const PrintEngine& engine = printEngine();
    m_document = QUrl::fromLocalFile(file.fileName());
    engine.interceptor->allow(m_document);
    m_page = new QWebEnginePage(engine.profile, this);
    connect(m_page, &QWebEnginePage::loadFinished, this, &HtmlPrinter::loaded);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this] { finish(QStringLiteral("the page's renderer stopped")); });
    m_page->load(m_document);
}

void HtmlPrinter::startTimeout()
{
    m_timeout = m_options.scheduler->start(m_options.timeoutMs, [this] {
        m_timeout = 0;
        finish(m_phase == Phase::loading ? QStringLiteral("the document did not finish loading")
               : m_job.saveTo            ? QStringLiteral("PDF not written")
                                         : QStringLiteral("the document could not be printed"));
    });
}

void HtmlPrinter::loaded(bool ok)
{
    if (m_phase != Phase::loading)
        return; // a later navigation of the same page
    if (!ok) {
        finish(QStringLiteral("the document could not be loaded"));
        return;
    }
    if (!m_job.window) {
        finish(QStringLiteral("window closed"));
        return;
    }
    if (m_job.saveTo)
        savePdf();
    else
        showPrintDialog();
}

void HtmlPrinter::savePdf()
{
    m_phase = Phase::printing;
    m_page->printToPdf(
        [printer = QPointer<HtmlPrinter>(this)](const QByteArray& pdf) {
            if (!printer)
                return;
            // A folder that does not exist is not made: the PDF goes where the user chose, or nowhere.
            const QString path = *printer->m_job.saveTo;
            if (pdf.isEmpty() || !QFileInfo(QFileInfo(path).path()).isDir()) {
                printer->finish(QStringLiteral("PDF not written"));
                return;
            }
            try {
                kit::writeFileAtomic(path, withDocumentTextLayer(pdf, printer->m_job.html));
            } catch (const std::exception& error) {
                qWarning("PDF not written: %s", error.what());
                printer->finish(QStringLiteral("PDF not written"));
                return;
            }
            printer->finish(std::nullopt);
        },
        pageLayout());
}

void HtmlPrinter::showPrintDialog()
{
    m_phase = Phase::dialog;
    // The user takes as long as they like over the dialog.
    m_options.scheduler->cancel(std::exchange(m_timeout, 0));

    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The engine prints pages as pictures at the printer's resolution: 300 dpi is print quality, where the
    // 1200 dpi of some printers takes seconds and hundreds of megabytes a page.
    m_printer->setResolution(std::min(m_printer->resolution(), 300));
    // The printer keeps its standard mode: in full-page mode the engine would lay the pages out without the
    // layout's margins.
    m_printer->setPageLayout(pageLayout());
    if (m_job.title)
        m_printer->setDocName(*m_job.title);
    auto* dialog = new QPrintDialog(m_printer.get(), m_job.window);
    dialog->setObjectName(QStringLiteral("print:dialog"));
    giveDialogFrame(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // A cancelled dialog is not a failure: the user chose not to print.
        if (result != QDialog::Accepted) {
            finish(std::nullopt);
            return;
        }
        m_phase = Phase::printing;
        startTimeout();
        m_page->print(m_printer.get(), [printer = QPointer<HtmlPrinter>(this)](bool) {
            if (printer)
                printer->finish(std::nullopt);
        });
    });
    // The dialog goes with the main window; a print nobody can answer any more is not left waiting.
    connect(dialog, &QObject::destroyed, this, [this] {
        if (m_phase == Phase::dialog)
            finish(QStringLiteral("window closed"));
    });
    dialog->open();
}

void HtmlPrinter::finish(std::optional<QString> error)
{
    if (m_phase == Phase::finished)
        return;
    m_phase = Phase::finished;
    m_options.scheduler->cancel(std::exchange(m_timeout, 0));
    if (const HtmlPrintDone done = std::exchange(m_done, {})) {
        try {
            done(std::move(error));
        } catch (const std::exception& failure) {
            qWarning("Printing: the answer failed: %s", failure.what());
        }
    }
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    runningList().removeAll(this);
    // Not at once: this may run inside one of the page's own callbacks.
    deleteLater();
}

} // namespace velumo::host
