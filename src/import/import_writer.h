#pragma once
// The import writer: puts an ImportPlan on disk, as a new library in an empty folder (importAsNewLibrary)
// or as one new folder of the open library (importIntoLibrary), with the page metadata of every page.
//
// The plan is first written into a hidden staging folder (".velumo-import-<id>" in the new library's root,
// or "import-<id>" in ".velumo/local" of the open library), which is then moved into place with renames that
// never replace anything. An import into a library writes its pages' records before the move, and lists their
// ids beforehand in "import-<id>.records" beside its staging folder, removed after the move: a process ended in
// between leaves records of files that never arrived, which go with the staging folder when the library is
// next opened (temporary_sweep.h). The metadata folder, its "local" and the staging folder are real folders, never
// links; the plan's folders are made once each, relative to their parent, in a background worker, then the
// files are written there one at a time; between them the progress callback runs on the calling (UI) thread.
// The token is looked at before each folder and each file. A file that cannot be written becomes a
// writeFailed note and the rest go on. On failure or cancellation the staging folder is removed and the
// failure passes on; the export itself is never touched. A staging folder left by a process that ended
// during an import is removed when its library is next opened (temporary_sweep.h), and, for an import as a new
// library that noted it (ImportWriterOptions::appDataDir), at the program's next start.
//
// Both imports run on the UI thread (QCoro tasks) and fail with LibraryException, ImportCancelled or
// kit::FileSystemException.

#include "import/import_planner.h"
#include "kit/error.h"

#include <QCoro/QCoroTask>
#include <atomic>
#include <functional>
#include <memory>

namespace velumo {

class Library;

struct ImportReport {
    ImportPlan plan;
    // Absolute path of the new library's root or of the new folder.
    QString location;
    // The plan's notes followed by the writeFailed notes of the writing.
    QList<ImportNote> notes;

    // Notes of kind renamedDuplicate, renamedInvalid, renamedTooLong or unknownExtension, in note order.
    QList<ImportNote> renamed() const;
    // Notes of kind missingAsset or writeFailed, in note order.
    QList<ImportNote> failures() const;
    // Pages written, notes files included: the plan's pages less those whose writing failed.
    qsizetype pagesWritten() const;
};

// Cancels a running import; set from the UI thread, read by the writer's worker.
class ImportToken {
public:
    bool cancelled() const { return m_cancelled.load(); }
    void cancel() { m_cancelled.store(true); }

private:
    std::atomic<bool> m_cancelled{false};
};

// The writer found its token cancelled; prints as "ImportCancelled".
class ImportCancelled : public kit::Exception {
public:
    ImportCancelled() : kit::Exception(QString()) {}
    QString typeName() const override { return QStringLiteral("ImportCancelled"); }
    QString toString() const override { return typeName(); }
};

// Called on the UI thread after each file (failed ones included) with the files done and their total.
using ImportProgress = std::function<void(qsizetype done, qsizetype total)>;

// Seams for tests.
struct ImportWriterOptions {
    // Writes one file's bytes (created or truncated, without flushing); throws kit::FileSystemException.
    // Runs in the writer's worker. The default writes without following a link.
    std::function<void(const QString& absolutePath, const QByteArray& bytes)> writeFile;
    // The time of a new library's import; the current UTC time by default. An import into a library uses
    // the library's clock.
    Clock clock;
    // Called by an import into a library once the pages' records are written, right before the folder moves
    // into place: what a process that ended there would leave behind is on disk.
    std::function<void()> beforeMove;
    // The application data folder: an import as a new library notes its staging folder there while it runs
    // (unfinished_imports.h), so that the next start clears it should the program end first. Empty: not noted.
    QString appDataDir;
};

// True when nothing is at the path, or when it is a folder that is not a library and whose entries all
// have names beginning with ".".
bool isEmptyFolderForImport(const QString& path);

// Imports the plan as a new library at `target` (absolute; created with its missing parents), named after
// the folder. Throws LibraryException, before writing anything, msgChooseEmptyFolder with the target when it
// is not empty for an import, and notAFolderFailure when its ".velumo" is a link or a file. Entries moved into
// the root before a failure stay there.
QCoro::Task<ImportReport> importAsNewLibrary(ImportPlan plan, QString target, ImportProgress progress,
                                             std::shared_ptr<const ImportToken> token, ImportWriterOptions options = {});

// Imports the plan as a new folder of the open library, named sanitizeName(folderName) or, when that is
// taken (compared case-insensitively with folders and with files without their extension), that name with
// " 2", " 3", …. The library is the session's, which must stay open until the task has finished. The pages'
// metadata files are written before the folder moves into place and taken into the library with the move;
// the new folder is then scanned by a worker and applied to the library. Throws LibraryException msgLibraryReadOnly
// for a library of a newer format, and notAFolderFailure when its ".velumo" or ".velumo/local" is a link or a
// file. Once the folder is in place it stays, even if a later step fails; a failure before that removes the
// metadata files written for it.
QCoro::Task<ImportReport> importIntoLibrary(ImportPlan plan, Library& library, QString folderName,
                                            ImportProgress progress, std::shared_ptr<const ImportToken> token,
                                            ImportWriterOptions options = {});

} // namespace velumo
