#include "ui/import/import_flow.h"

#include "domain/library_model.h"
#include "kit/async/run_in_worker.h"
#include "kit/fs/atomic_write.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "l10n/l.h"
#include "library/library_store.h"
#include "library/session/library_session.h"
#include "library/snapshot.h"
#include "ui/import/import_report.h"
#include "workspace/describe_failure.h"
#include "workspace/workspace_controller.h"

#include <QFileInfo>
#include <QPointer>

namespace velumo {
namespace {

// The message of a reading failure in the language of `l`: the reader's, file-system and format failures by
// their message, anything else by its text form.
QString readFailureText(const std::exception& error, const L& l)
{
    if (dynamic_cast<const SnxmlException*>(&error) || dynamic_cast<const FormatError*>(&error))
        return static_cast<const Failure&>(error).text().in(l);
    if (auto* fileSystem = dynamic_cast<const kit::FileSystemException*>(&error))
        return fileSystem->message();
    return kit::describeException(error);
}

} // namespace

ImportFlow::ImportFlow(WorkspaceController& controller, const L& l, Seams seams, QObject* parent)
    : QObject(parent), m_controller(controller), m_l(l), m_seams(std::move(seams))
{
    if (!m_seams.parse)
        m_seams.parse = [](QString path) { return parseSnxmlFileInBackground(path); };
    if (!m_seams.importAsNew)
        m_seams.importAsNew = [appDataDir = controller.env().appDataDir](ImportPlan plan, QString target,
                                                                          ImportProgress progress,
                                                                          std::shared_ptr<const ImportToken> token) {
            return importAsNewLibrary(std::move(plan), std::move(target), std::move(progress), std::move(token),
                                      {.appDataDir = appDataDir});
        };
    if (!m_seams.importInto)
        m_seams.importInto = [](ImportPlan plan, Library& library, QString name, ImportProgress progress,
                                std::shared_ptr<const ImportToken> token) {
            return importIntoLibrary(std::move(plan), library, std::move(name), std::move(progress), std::move(token));
        };
    m_intoCurrent = canIntoCurrent();
    m_couldIntoCurrent = m_intoCurrent;
    m_folderName = baseName();
    // The library may close (or go away) while the dialog is open: its choice is then shown disabled.
    connect(&controller, &WorkspaceController::changed, this, [this] {
        const bool can = canIntoCurrent();
        if (can == m_couldIntoCurrent)
            return;
        m_couldIntoCurrent = can;
        notify();
    });
}

QString ImportFlow::baseName() const
{
    return m_file ? QFileInfo(*m_file).completeBaseName() : QStringLiteral("Snipora");
}

bool ImportFlow::canIntoCurrent() const
{
    LibrarySession* session = m_controller.session();
    return session && session->library().store().info().formatVersion() <= 1;
}

void ImportFlow::dropFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (path.toLower().endsWith(QLatin1String(".snxml"))) {
            setFile(path);
            return;
        }
    }
    setError(m_l.importOnlySnxml());
}

void ImportFlow::setFile(const QString& path)
{
    m_file = path;
    m_error.reset();
    if (!m_folderNameEdited)
        m_folderName = baseName();
    notify();
}

void ImportFlow::setIntoCurrent(bool intoCurrent)
{
    m_intoCurrent = intoCurrent && canIntoCurrent();
    notify();
}

void ImportFlow::editFolderName(const QString& text)
{
    m_folderName = text;
    m_folderNameEdited = true;
    notify();
}

QCoro::Task<> ImportFlow::read()
{
    if (!canRead())
        co_return;
    QPointer<ImportFlow> self(this);
    m_reading = true;
    m_planned = 0;
    m_planTotal = 0;
    m_error.reset();
    notify();
    std::optional<SnLibrary> library;
    std::optional<QString> failure;
    try {
        auto parsing = m_seams.parse(*m_file);
        library = co_await std::move(parsing);
    } catch (const std::exception& error) {
        failure = m_l.importCouldNotRead(readFailureText(error, m_l));
    }
    if (!self || m_closed)
        co_return;
    if (library) {
        // Planning thousands of snippets takes a while: the worker plans and tells how far it got, the window
        // goes on.
        auto read = std::make_shared<SnLibrary>(std::move(*library));
        const ImportOptions options = m_options;
        const PlanProgress progress = [self](qsizetype planned, qsizetype total) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, planned, total] {
                    if (!self || self->m_closed || !self->m_reading)
                        return;
                    self->m_planned = planned;
                    self->m_planTotal = total;
                    Q_EMIT self->progressed();
                },
                Qt::QueuedConnection);
        };
        auto planning = kit::runInWorker([read, options, progress] { return planImport(*read, options, progress); });
        ImportPlan plan = co_await std::move(planning);
        if (!self || m_closed)
            co_return;
        m_library = std::move(*read);
        // Options changed while the worker planned: planned again with them.
        m_plan = m_options == options ? std::move(plan) : planImport(*m_library, m_options);
        m_step = Step::preview;
    } else {
        m_error = failure;
    }
    m_reading = false;
    notify();
}

void ImportFlow::setOptions(const ImportOptions& options)
{
    m_options = options;
    if (m_library)
        m_plan = planImport(*m_library, m_options);
    notify();
}

void ImportFlow::back()
{
    m_step = Step::choose;
    m_error.reset();
    notify();
}

QCoro::Task<> ImportFlow::start(std::optional<QString> newLibraryFolder)
{
    if (m_step != Step::preview || !m_plan)
        co_return;
    if (m_intoCurrent && !canIntoCurrent()) {
        // The library closed (or went away) since it was chosen: the choice falls back to a new library.
        m_intoCurrent = false;
        setError(m_l.importLibraryClosed());
        co_return;
    }
    const bool into = m_intoCurrent;
    if (!into) {
        if (!newLibraryFolder)
            co_return;
        if (!isEmptyFolderForImport(*newLibraryFolder)) {
            setError(m_l.importChooseEmptyFolder());
            co_return;
        }
        if (LibraryStore::isMetaDirBlocked(*newLibraryFolder)) {
            setError(m_l.notAFolder(LibraryStore::metaDir(*newLibraryFolder)));
            co_return;
        }
    }
    // What the steps after the waits use: the flow may be gone by then, the controller is not.
    QPointer<ImportFlow> self(this);
    WorkspaceController& controller = m_controller;
    auto token = std::make_shared<ImportToken>();
    m_token = token;
    m_step = Step::running;
    m_done = 0;
    m_total = m_plan->files.size();
    m_error.reset();
    notify();

    const ImportProgress progress = [self](qsizetype done, qsizetype total) {
        if (!self || self->m_closed)
            return;
        self->m_done = done;
        self->m_total = total;
        Q_EMIT self->progressed();
    };
    const ImportPlan plan = *m_plan;
    std::optional<ImportReport> report;
    std::exception_ptr failure;
    // The library imported into: its folder, and its name for a failure because that folder went away.
    QString root;
    QString libraryName;
    try {
        if (into) {
            const QString trimmed = kit::trimBlank(m_folderName);
            const QString name = trimmed.isEmpty() ? baseName() : trimmed;
            Library& library = controller.session()->library();
            root = library.store().root();
            libraryName = library.store().info().name();
            auto importing = m_seams.importInto(plan, library, name, progress, token);
            report = co_await std::move(importing);
            // The import is done: a failing refresh of the workspace is logged, the report still shown.
            try {
                auto refreshing = controller.afterImport(toRel(root, report->location));
                co_await std::move(refreshing);
            } catch (const std::exception& error) {
                qWarning("import: the workspace could not take up the new folder: %s", error.what());
            }
        } else {
            auto importing = m_seams.importAsNew(plan, *newLibraryFolder, progress, token);
            report = co_await std::move(importing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    const bool open = self && !m_closed;
    if (open) {
        if (report) {
            m_report = report;
            m_step = Step::report;
        } else {
            m_step = Step::preview;
            try {
                std::rethrow_exception(failure);
            } catch (const ImportCancelled&) {
                m_error = m_l.importCancelled();
            } catch (const std::exception& error) {
                m_error = describeFailure(error, m_l);
                // The library's folder went away (one the watcher cannot see, such as a renamed parent): told as
                // such, and the controller closes the library.
                if (!root.isEmpty() && !QFileInfo(root).isDir()) {
                    m_error = m_l.libraryGone(libraryName, root);
                    controller.noticeFailedWrite();
                }
            } catch (...) {
                m_error = QStringLiteral("unknown error");
            }
        }
        m_token.reset();
        notify();
    }
    if (report && !into) {
        // The workspace switches to the new library behind the dialog; its failure is the controller's error.
        auto opening = controller.openLibrary(report->location);
        co_await std::move(opening);
    }
}

void ImportFlow::cancel()
{
    if (m_token)
        m_token->cancel();
}

bool ImportFlow::saveReport(const QString& path)
{
    if (!m_report)
        return false;
    try {
        kit::writeFileAtomic(path, reportText(m_l, *m_report).toUtf8());
    } catch (const std::exception& error) {
        setError(describeFailure(error, m_l));
        return false;
    }
    return true;
}

void ImportFlow::close()
{
    m_closed = true;
}

void ImportFlow::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    notify();
}

void ImportFlow::notify()
{
    if (!m_closed)
        Q_EMIT changed();
}

} // namespace velumo
