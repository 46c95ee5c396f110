#pragma once
// The editing document of the page open in the editor pane: its content, whether it has unsaved edits,
// why it may not be edited, and its link to the page file. EditingDoc is the interface the pane, its status
// bar and notice line use; PageDocument (page_document.h) is the source editor's document and
// WysiwygDocument (ui/wysiwyg) the rich-text editor's. The loading, saving, outside-change check and
// disposing below are shared; each kind of document supplies its content through a few hooks.
//
// A document loads the page file, notices every edit, writes the page back through the library editor a
// moment after the last edit, and compares the library's hash of the file with the one it last read or
// wrote whenever the pane reports a library change: an outside change reloads a saved page silently and
// flags a page with unsaved edits as in conflict. It never throws into the screens: a missing page, bytes
// that are not UTF-8 and failed writes become its saveState and problem. When the last write on dispose()
// fails, the unsaved content is kept in a recovery file in the application data folder and reported
// through finalSaveFailed. A page that leaves the library (deleted or moved out by another program) while
// edits are unsaved has them kept in a recovery file at once (missingCopy), which dispose() names again
// unless the text changed since.
//
// A save replaces the file only while it still holds the version the document answers for (the one last
// read or written, or the other program's version once its conflict was flagged), checked right before the
// write: another program that wrote the file a moment earlier, before the library heard of it, meets the
// same conflict as one the outside-change check found, and a file deleted meanwhile is not made again.
//
// A conflict is held from the notice until the next edit: meanwhile no save replaces the other program's
// version (neither the autosave nor save() from a page switch or a flush), and a document disposed then
// leaves that version in the file and its own unsaved text in a recovery file (conflictSetAside). An edit
// made after the notice is saved as usual and overwrites the other version.
//
// Runs on the UI thread only. The library and its editor are borrowed and outlive the document.

#include "domain/timestamp.h"
#include "kit/async/scheduler.h"
#include "markdown/change_desc.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <optional>

namespace velumo {

class Library;
class LibraryEditor;
class LibrarySession;

enum class SaveState {
    saved,  // the file holds the document's content
    dirty,  // edits not yet written
    saving, // a write is running
    failed, // the last write failed
};

enum class DocProblem {
    none,
    notUtf8,          // shown decoded with replacement characters; read-only
    missing,          // the page left the library, or its file could not be read
    externalConflict, // another program changed the file while there were unsaved edits
};

// "saved", "dirty", …; "none", "notUtf8", … (the enumerators' names).
QString saveStateName(SaveState state);
QString docProblemName(DocProblem problem);

// Page bytes as text: strict UTF-8, else UTF-8 with U+FFFD for malformed sequences (valid false); one
// leading U+FEFF dropped. hadBom is true exactly when the bytes start with EF BB BF.
struct DecodedPage {
    QString text;
    bool valid = true;
    bool hadBom = false;
};
DecodedPage decodePageBytes(const QByteArray& bytes);

// The number of code points of `text` that are not ECMAScript white space.
int countChars(QStringView text);
inline int countChars(const QString& text)
{
    return countChars(QStringView(text));
}
// countChars(after) from countChars(before) == beforeCount, counting only where the texts differ.
int recountChars(QStringView before, int beforeCount, QStringView after);

// What a document works with: the open library's model and editor, the application data folder (for
// recovery copies), the scheduler of the autosave timer, whose time also decides which edits merge into
// one undo step, and the wall clock for the names of recovery copies (the system's by default; tests
// drive their own).
struct DocContext {
    Library* library = nullptr;
    LibraryEditor* editor = nullptr;
    QString appDataDir;
    kit::Scheduler* scheduler = &kit::systemScheduler();
    Clock clock = Timestamp::now;

    // The open session's library and editor, with the application data folder.
    static DocContext of(LibrarySession& session, const QString& appDataDir);
};

class EditingDoc : public QObject {
    Q_OBJECT

public:
    ~EditingDoc() override;

    const QString& pageId() const { return m_pageId; }
    // False until load() has finished.
    bool loaded() const { return m_loaded; }
    SaveState saveState() const { return m_saveState; }
    DocProblem problem() const { return m_problem; }
    // The last write failure, null when the last save did not fail or failed because the page left the library.
    const std::exception_ptr& saveFailure() const { return m_saveFailure; }
    // Where the unsaved text went when the page left the library under it: the recovery copy written at
    // once, empty when even that could not be written; none otherwise, and again after a successful save.
    const std::optional<QString>& missingCopy() const { return m_missingCopy; }
    // Characters of the page text without white space, in code points.
    int charCount() const { return m_charCount; }
    // hashBytes of the bytes last read from or written to the file; empty before the first load.
    const QString& savedHash() const { return m_savedHash; }
    // True when the text is not UTF-8, the library's format is newer than 1, the page is gone from the
    // library or its metadata is read-only. (The application-wide lock is the pane's business.)
    bool readOnly() const;

    virtual bool canUndo() const = 0;
    virtual std::optional<ChangeDesc> undoChange() const = 0;
    virtual void undo() = 0;

    // Reads the page file; completes when the first content is in place (or the problem is known).
    virtual QCoro::Task<> load();
    // Writes pending edits now. Synchronous; a failure becomes saveState failed.
    virtual void save();
    // The outside-change check, run after each change of the library. Never fails.
    virtual QCoro::Task<> onLibraryChanged();
    // Writes pending edits once more and releases everything; no changed() after it. Called by the
    // destructor of each kind of document, while its content still exists.
    virtual void dispose();

Q_SIGNALS:
    // Something the screens show has changed.
    void changed();
    // The write on dispose() failed (or was impossible) while there were unsaved edits. `recoveryPath` is
    // the file now holding them, empty when even that could not be written; `error` is the write's
    // printed failure, empty when the page had left the library.
    void finalSaveFailed(const QString& recoveryPath, const QString& error);
    // dispose() found a conflict held (no edit since the notice): the file keeps the other program's
    // version and `recoveryPath` holds the unsaved text, empty when even that could not be written.
    void conflictSetAside(const QString& recoveryPath);

protected:
    EditingDoc(DocContext context, QString pageId, QObject* parent);

    // What each kind of document adds to the loading, saving, reloading and disposing above.
    // True while there is content (from the first successful load until dispose()).
    virtual bool hasContent() const = 0;
    // Puts the page bytes in place as the saved content (setting savedHash, charCount and saveState
    // saved). May complete later; with onlyIfSaved (the reload after an outside change) a content edited
    // meanwhile is kept.
    virtual QCoro::Task<> loadBytes(QByteArray bytes, bool onlyIfSaved) = 0;
    // The text the file is to hold now; only called while there is content.
    virtual QString contentText() const = 0;
    // The bytes of that text in the file: UTF-8 with the byte-order mark the file had.
    virtual QByteArray bytesOf(const QString& text) const;
    // After contentText() was written as `text`: the content remembers it as its saved state.
    virtual void contentSaved(const QString& text);
    // Lets go of the content on dispose().
    virtual void releaseContent();

    // The content was (re)loaded from the file's bytes, which decode to text: they are what is saved now
    // (charCount counts the text; a save counts only the part of its text that differs from this one).
    void contentLoaded(const QByteArray& bytes, const QString& text);
    // The user edited the content: a held conflict is let go (the next save writes this version), the page
    // is dirty, the autosave starts again and the views are told.
    void contentEdited();

    // Emits changed() unless disposed.
    void notify();
    // Decodes page bytes, moving problem to or from notUtf8 and setting hadBom.
    QString decode(const QByteArray& bytes);
    // The same for a page decoded elsewhere (decodePageBytes, perhaps on another thread).
    void takeDecodingOf(const DecodedPage& page);
    // The absolute path of the page file, looked up by id; none when the page is not live.
    std::optional<QString> pageFilePath() const;
    // (Re)starts the autosave timer, which runs save(); stops it.
    void restartAutosave();
    void stopAutosave();
    // Writes `bytes` to a new file in the recovery folder, named by page id and time, and answers its path;
    // empty when it could not be written. Never fails.
    QString writeRecoveryCopy(const QByteArray& bytes) const;
    // Keeps `bytes` in a recovery copy (the one missingCopy() names when it holds them, else a new one) and
    // emits conflictSetAside when a conflict is held, else finalSaveFailed.
    void keepRecoveryCopy(const QByteArray& bytes);
    // The page left the library: unsaved text goes to a recovery copy at once (missingCopy()).
    void keepTextOfMissingPage();
    // Flags the conflict with the file's version of hash `theirs` and holds it: the autosave stops, and no
    // save writes until holdsConflict() is cleared by the next edit (contentEdited()); that save may then
    // replace this version.
    void holdConflict(const QString& theirs);
    // The file holds another program's version that no edit has answered yet.
    bool holdsConflict() const { return m_conflictHeld && m_problem == DocProblem::externalConflict; }

    DocContext m_context;
    QString m_pageId;
    qint64 m_autosaveDelayMs = 600;
    bool m_loaded = false;
    SaveState m_saveState = SaveState::saved;
    DocProblem m_problem = DocProblem::none;
    std::exception_ptr m_saveFailure;
    int m_charCount = 0;
    // The text last read or written, which m_charCount counts.
    QString m_savedText;
    QString m_savedHash;
    // The hash of the file's version a save may replace: savedHash, or the other program's version once a
    // conflict with it was flagged.
    QString m_knownHash;
    std::optional<kit::Scheduler::TimerId> m_autosaveTimer;
    bool m_disposed = false;
    bool m_hadBom = false;
    bool m_conflictHeld = false;
    // The page's last known path, for the extension of a recovery copy.
    QString m_lastPath;
    std::optional<QString> m_missingCopy;
    // The hash of the bytes in m_missingCopy.
    QString m_missingCopyHash;
};

} // namespace velumo
