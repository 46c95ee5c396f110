#pragma once
// The import dialog: a modal dialog that leads through importing an .snxml export in four steps — choose the
// file (drop zone or file dialog) and where it goes, preview the plan and its two options, watch the import
// run and cancel it (its progress shown about 30 times a second at most), read the report and save it as
// text. It shows an ImportFlow (import_flow.h), which holds the state and does the work; the file, folder and
// save dialogs go through the window's DialogService, so tests and `velumo-probe ui` can answer them.
//
// Controls carry their keys as object names: importDropZone, importChooseFile, importAsNew,
// importIntoCurrent, importFolderName, importNext, importPreview, importKeepModified, importNotesAsFiles,
// importStart, importCancel, importReport, importSaveReport, importClose, importError; also importBack, the
// choose step's "dialog:cancel", the running step's importProgressLine, the report's list importReportList and
// the dialog itself, importDialog. UI thread only.

#include "ui/import/import_flow.h"

#include <QCoro/QCoroTask>
#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace velumo {

class DropZone;

class ImportDialog : public QDialog {
    Q_OBJECT

public:
    // `parent` is the context outside every palette zone; `controller` outlives the dialog.
    ImportDialog(QWidget* parent, WorkspaceController& controller, ImportFlow::Seams seams = {});
    ~ImportDialog() override;

    ImportFlow& flow() { return *m_flow; }

protected:
    // Escape and the window's close button: while the import runs they cancel it, and the dialog stays
    // until the writer has stopped.
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    // The running step's bar and line; at most kProgressMs apart while files are written, the latest always shown.
    void syncProgress();
    void progressLater();
    void syncPreview();
    void syncReport();
    void fitContent();
    void fitNow();
    QCoro::Task<> chooseFile();
    QCoro::Task<> start();
    QCoro::Task<> saveReport();

    ImportFlow* m_flow;
    QLabel* m_title;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_steps = nullptr;
    bool m_fitPending = false;
    QList<QWidget*> m_pages;
    // Choose
    DropZone* m_dropZone;
    QLabel* m_fileLabel;
    QPushButton* m_chooseFile;
    QRadioButton* m_asNew;
    QRadioButton* m_intoCurrent;
    QWidget* m_folderNameRow;
    QLineEdit* m_folderName;
    QLabel* m_newLibraryHint;
    QProgressBar* m_readingBar;
    QLabel* m_planningLine;
    // Preview
    QGridLayout* m_previewGrid;
    QLabel* m_keptLine;
    QCheckBox* m_keepModified;
    QCheckBox* m_notesAsFiles;
    // Running
    QProgressBar* m_progressBar;
    QLabel* m_progressLine;
    QTimer* m_progressTimer;
    bool m_progressPending = false;
    // Report
    QLabel* m_summary;
    QLabel* m_allClean;
    QListWidget* m_reportList;
    // The error line and the buttons of every step.
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_next;
    QPushButton* m_back;
    QPushButton* m_start;
    QPushButton* m_stop;
    QPushButton* m_save;
    QPushButton* m_close;
};

// Shows the import dialog modally over the window of `context` (outside every palette zone, so it takes the
// window's theme; `context` itself may go meanwhile) and completes when it has closed. After an import into the open library the controller shows the
// new folder; after an import as a new library the controller opens it. The import reports its own failures.
QCoro::Task<> showImportDialog(QWidget* context, WorkspaceController& controller);

} // namespace velumo
