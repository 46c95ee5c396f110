#pragma once
// The source editor's editing document, for pages of every format. Its text lives in an EditorController
// (created at the first successful load, owned here), which the source editor, its toolbars, find in page
// and the status bar work on.
//
// Loading decodes the file (UTF-8; else shown with replacement characters, read-only and never written),
// remembers a leading byte-order mark and fixes the line break (CRLF when the text holds one) for the
// document's life; saving writes the controller's text with that mark and those line breaks. Every edit
// (a new line list in the controller, unless the document is read-only) makes the document dirty and
// starts the autosave timer again; 600 ms after the last edit the page is written through
// LibraryEditor::writePage. Undoing back to the text last loaded or written is no edit.
//
// The outside-change check reads the file only when the library's hash of it differs from savedHash: a
// saved document reloads it (empties the undo history), one with unsaved edits is flagged
// externalConflict and holds the conflict (see EditingDoc): the other program's version is replaced only
// after the next edit, and closing before one keeps the unsaved text in a recovery copy.

#include "ui/editor/editing_doc.h"
#include "ui/editor/editor_controller.h"

#include <memory>

namespace velumo {

class PageDocument : public EditingDoc {
    Q_OBJECT

public:
    // Nothing is read until load().
    PageDocument(DocContext context, QString pageId, QObject* parent = nullptr);
    ~PageDocument() override;

    // None until the first successful load, and after dispose().
    EditorController* controller() const { return m_controller.get(); }

    bool canUndo() const override;
    std::optional<ChangeDesc> undoChange() const override;
    void undo() override;

private:
    bool hasContent() const override { return m_controller != nullptr; }
    QCoro::Task<> loadBytes(QByteArray bytes, bool onlyIfSaved) override;
    QString contentText() const override;
    void contentSaved(const QString& text) override;
    void releaseContent() override;

    void setContent(const QByteArray& bytes);
    void onControllerChanged();

    std::unique_ptr<EditorController> m_controller;
    EditorController::ListenerId m_listenerId = 0;
    // The controller's line list as last loaded or written, compared by identity.
    kit::codeedit::Lines m_savedLines;
    bool m_reloading = false;
};

} // namespace velumo
