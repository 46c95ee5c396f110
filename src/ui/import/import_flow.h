#pragma once
// ImportFlow: the state and the steps of the import dialog, without widgets. The dialog (import_dialog.h)
// shows it and forwards the user's input; the system's file and folder dialogs stay with the dialog, which
// hands their answers in.
//
// Steps: choose (the file and where it goes) → preview (the plan and its options) → running (progress and
// cancel) → report. Reading and its first plan run in background workers (the planning tells its progress);
// everything else runs on the UI thread. Failures end in the error line, never in an exception: reading shows
// "Could not read the file: …", a non-empty folder for a new library the empty-folder message, a cancelled
// import "Cancelled. Nothing was written.", an import into a library that has closed meanwhile (or whose
// folder went away) says so, any other import failure describeFailure of it. Once close() was called, work
// that finishes later changes nothing.
//
// After an import into the open library the controller takes up the new folder (afterImport); after an
// import as a new library the controller opens it (openLibrary), also when the dialog has closed meanwhile.

#include "import/import_writer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velumo {

class L;
class WorkspaceController;

class ImportFlow : public QObject {
    Q_OBJECT

public:
    enum class Step { choose, preview, running, report };

    // Seams for tests; unset members use the reader and the writer.
    struct Seams {
        std::function<QCoro::Task<SnLibrary>(QString path)> parse;
        std::function<QCoro::Task<ImportReport>(ImportPlan plan, QString target, ImportProgress progress,
                                                std::shared_ptr<const ImportToken> token)>
            importAsNew;
        std::function<QCoro::Task<ImportReport>(ImportPlan plan, Library& library, QString folderName,
                                                ImportProgress progress, std::shared_ptr<const ImportToken> token)>
            importInto;
    };

    // `controller` and `l` outlive the flow.
    ImportFlow(WorkspaceController& controller, const L& l, Seams seams = {}, QObject* parent = nullptr);

    Step step() const { return m_step; }
    const std::optional<QString>& file() const { return m_file; }
    // The file's name without its extension, or "Snipora" when none is chosen.
    QString baseName() const;
    // An open library of format 1 or older can take the import as a new folder.
    bool canIntoCurrent() const;
    bool intoCurrent() const { return m_intoCurrent; }
    bool reading() const { return m_reading; }
    // While reading: the snippets planned so far and their total, both 0 until planning has begun.
    qsizetype planned() const { return m_planned; }
    qsizetype planTotal() const { return m_planTotal; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<SnLibrary>& library() const { return m_library; }
    const std::optional<ImportPlan>& plan() const { return m_plan; }
    const ImportOptions& options() const { return m_options; }
    qsizetype done() const { return m_done; }
    qsizetype total() const { return m_total; }
    const std::optional<ImportReport>& report() const { return m_report; }
    const QString& folderName() const { return m_folderName; }
    bool folderNameEdited() const { return m_folderNameEdited; }
    // "Next" is enabled: a file is chosen and nothing is being read.
    bool canRead() const { return m_file.has_value() && !m_reading; }

    // Files dropped on the drop zone: the first whose name ends in ".snxml" (any case) becomes the file;
    // without one the error line says only .snxml files can be imported.
    void dropFiles(const QStringList& paths);
    // Chooses the file, clears the error line and, unless the user has typed a folder name, names the folder
    // after the file.
    void setFile(const QString& path);
    void setIntoCurrent(bool intoCurrent);
    // The user typed in the folder name field.
    void editFolderName(const QString& text);
    // Reads and plans the file, then shows the preview; a failure stays in the choose step with the error.
    QCoro::Task<> read();
    // New options plan the read export again.
    void setOptions(const ImportOptions& options);
    // From the preview back to the choose step; the next read reads the file again.
    void back();
    // Runs the import. For a new library, `newLibraryFolder` is the folder chosen in the folder dialog; none
    // (the dialog was cancelled) stays in the preview.
    QCoro::Task<> start(std::optional<QString> newLibraryFolder);
    // Asks a running import to stop before its next file.
    void cancel();
    // Writes reportText of the report to `path` as UTF-8; a failure becomes the error line. Answers success.
    bool saveReport(const QString& path);
    // The dialog has closed: later results change nothing.
    void close();
    bool closed() const { return m_closed; }

Q_SIGNALS:
    // Any state changed but the progress of a running import; the dialog updates its widgets.
    void changed();
    // done() or total() of the running import changed (once per file written), or planned() or planTotal()
    // while reading.
    void progressed();

private:
    void setError(std::optional<QString> error);
    void notify();

    WorkspaceController& m_controller;
    const L& m_l;
    Seams m_seams;
    Step m_step = Step::choose;
    std::optional<QString> m_file;
    bool m_intoCurrent = false;
    // canIntoCurrent() when the controller last notified.
    bool m_couldIntoCurrent = false;
    bool m_reading = false;
    qsizetype m_planned = 0;
    qsizetype m_planTotal = 0;
    std::optional<QString> m_error;
    std::optional<SnLibrary> m_library;
    ImportOptions m_options;
    std::optional<ImportPlan> m_plan;
    std::shared_ptr<ImportToken> m_token;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    std::optional<ImportReport> m_report;
    QString m_folderName;
    bool m_folderNameEdited = false;
    bool m_closed = false;
};

} // namespace velumo
