#pragma once
// EditorPane: the right-hand pane of the workspace. It owns the editing document of the selected page and
// shows it in the editor its format and the view mode call for, with the notice line, the tag and
// backlinks bars and the status bar.
//
// Documents. The pane keeps at most two, both of the selected page: the current one and the previous one
// (the page in the other view mode, kept so that switching back reuses it with its undo history). On every
// notification of the controller (coalesced to one sync per event-loop turn): the current document stays
// while the page and the wanted kind stay (it hears onLibraryChanged once per new library revision);
// otherwise it is saved and kept as the previous one on a mode switch, or disposed for another page; a
// previous document comes back only while it is saved, trouble-free and still equal to the file on disk
// (matchesDisk); else a new document is made and loaded. The rich-text kind is wanted for a Markdown page
// in the edit mode, and only while the rich-text editor is plugged in (rich_editor_slot.h).
//
// Hooks. While the pane lives the controller's flushEditor saves the current document and its
// releaseEditor disposes the documents of a page the controller has forgotten (a session ending); while a
// find target exists the controller's find runs it (activate, next, previous).
//
// Source editor area: FormatToolbar (Markdown) or the tag bar and PlainToolbar (other formats) above
// SourceEditor while editable; the read-only tag bar and the editor alone otherwise. A page that cannot be
// edited (read-only or locked, in either editor) shows the find box alone above its editor ("findRow"). Keys while the focus is
// inside it: Ctrl+B, Ctrl+I, Ctrl+U wrap the selection (Markdown), Alt+Shift+F tidies the page, Ctrl+/
// toggles line comments where the format has them; none while read-only.
//
// A page jump pending for the shown page (WorkspaceController::takeJump) selects its match after the
// document has loaded; a request for the caret (WorkspaceController::wantCaret) focuses its editor then. On
// a switch between Edit and Source the other editor puts the caret where it was in the page and scrolls to
// it; an area built anew for the same document keeps the focus and the view where they were. The undo across
// offered or gone (the first save after a switch) changes the area in place: a save never rebuilds the
// editors under a menu, a popup or the find box that has the keys. Switching a page whose last save fails
// shows where the unsaved text was kept in a snack bar; closing the library has the controller tell it
// (reportKeptText). A failed save lets the controller look whether the library's folder went away
// (noticeFailedWrite). UI thread only.
//
// editor_pane.cpp holds the documents' life, the area's building and the decoration; pane_find (the find
// target), pane_undo_across, source_area (the source editor's area and keys) and pane_caret (jumps and the
// caret's place) hold the rest.

#include "ui/editor/undo_across.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace velumo {

class BacklinksBar;
class EditingDoc;
class EditorNotice;
class EditorStatusBar;
class FindTarget;
class SourceEditor;
class SourceToolbarBase;
class TagBar;
class WorkspaceController;

namespace kit {
class Scheduler;
}

class EditorPane : public QWidget {
    Q_OBJECT

public:
    explicit EditorPane(WorkspaceController& controller, QWidget* parent = nullptr);
    ~EditorPane() override;

    EditingDoc* currentDocument() const;
    EditingDoc* previousDocument() const;
    FindTarget* findTarget() const;
    // The parts shown now (null when not shown).
    SourceEditor* sourceEditor() const;
    TagBar* tagBar() const;
    BacklinksBar* backlinksBar() const { return m_backlinks; }
    EditorNotice* notice() const { return m_notice; }
    EditorStatusBar* statusBar() const { return m_status; }
    // The undo across view modes offered now, or none.
    std::optional<UndoAcross> undoAcross() const;

    // Synchronises with the controller now (it also runs after every notification).
    void sync();
    // The controller's releaseEditor: the sync that lets go of the documents of a forgotten page as the session
    // ends. Where their unsaved text went is told through the controller (reportKeptText), which outlives the
    // pane, instead of a snack bar in it.
    void release();
    // Tests: the scheduler of the autosave timers of documents made from now on.
    void setScheduler(kit::Scheduler* scheduler) { m_scheduler = scheduler; }

    // Whether the document is saved, trouble-free and equal to its page file on disk (read and hashed).
    static bool matchesDisk(const EditingDoc& document, const WorkspaceController& controller);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct AreaKey {
        EditingDoc* document = nullptr;
        bool loaded = false;
        bool rich = false;
        bool editable = false;
        bool hasEditor = false;
        bool hasMeta = false;
        QString format;
        bool codeWrap = false;
        // A new find target means a new editor object (a reloaded or replaced rich-text state).
        const FindTarget* find = nullptr;
        bool operator==(const AreaKey&) const = default;
    };

    bool wantRich() const;
    bool editable() const;
    EditingDoc* makeDocument(bool rich);
    void adopt(EditingDoc* document);
    void disposeDocument(EditingDoc* document);
    void disposeFind();
    void ensureFind();
    void refresh();
    void refreshForDocumentChange();
    AreaKey areaKey() const;
    void buildArea();
    QWidget* buildSourceArea();
    void updateSourceParts();
    // Hands a change of the undo across offered to the editors and toolbars shown.
    void updateUndoAcross();
    void bindSourceKeys(QWidget* area);
    void scheduleJump();
    void applyJump();
    void applyCaret();
    std::optional<int> caretOffset(EditingDoc* document) const;
    void applyModeCaret();
    void doUndoAcross();
    void tidyRich();
    void openLink(const QString& target, const QString& pagePath);
    void openHref(const QString& href, const QString& pagePath);
    void redecorate();
    void reportFinalSave(const QString& recoveryPath, bool conflict);
    void scheduleSync();

    WorkspaceController& m_controller;
    kit::Scheduler* m_scheduler = nullptr;
    QPointer<EditingDoc> m_current;
    QPointer<EditingDoc> m_previous;
    int m_lastRevision = -1;
    QPointer<FindTarget> m_find;
    const void* m_findFor = nullptr;
    bool m_syncScheduled = false;
    bool m_releasing = false;
    bool m_inDocumentChange = false;
    bool m_jumpScheduled = false;
    // The area given up had the focus: the next editor built takes it.
    bool m_refocus = false;
    // Where the caret was in the page's Markdown when the view mode changed: the other editor puts it there.
    struct ModeCaret {
        QString pageId;
        int offset = 0;
    };
    std::optional<ModeCaret> m_modeCaret;
    std::optional<AreaKey> m_areaKey;

    QWidget* m_decoration = nullptr;
    QWidget* m_surface = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    EditorNotice* m_notice = nullptr;
    QWidget* m_tileBand = nullptr;
    QWidget* m_area = nullptr;
    // The editor shown in the area (the source editor or the rich-text area), which takes the caret.
    QWidget* m_editor = nullptr;
    // The document the area was last built for.
    const EditingDoc* m_areaDocument = nullptr;
    BacklinksBar* m_backlinks = nullptr;
    EditorStatusBar* m_status = nullptr;
    QPointer<SourceEditor> m_sourceEditor;
    QPointer<SourceToolbarBase> m_sourceToolbar;
    // Whether the area shown offers the undo across: it follows the offer in place, never rebuilt for it.
    bool m_undoOffered = false;
    QPointer<TagBar> m_tagBar;
    QString m_decorKey;
};

// Makes the pane for the workspace page.
QWidget* createEditorPaneWidget(WorkspaceController& controller, QWidget* parent);

} // namespace velumo
