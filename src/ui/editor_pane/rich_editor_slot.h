#pragma once
// The one place where the rich-text editor joins the editor pane. startup::installScreens()
// (ui/app/startup_hooks.h) fills richEditorSlot() with the rich-text editor's functions (ui/wysiwyg) before
// the root view is built. A pane built alone, as tests build it, finds it empty: while `makeDocument` is empty
// the pane shows every page in the source editor, whatever the view mode.
//
// The pane owns the documents and find targets these functions make (it disposes and deletes them). A
// rich-text document is any EditingDoc that is not a PageDocument. UI thread only.

#include "ui/editor/editing_doc.h"
#include "ui/editor/undo_across.h"

#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace velumo {

class FindTarget;
class WorkspaceController;
struct PageJump;

// What the pane hands to the rich-text editor area of a loaded document.
struct RichEditorArgs {
    EditingDoc* document = nullptr;
    WorkspaceController* controller = nullptr;
    bool editable = false;                    // not read-only and the lock is off: toolbar and tidy
    std::optional<UndoAcross> undoAcross;
    FindTarget* find = nullptr;               // made by makeFind, or null
    QWidget* backlinks = nullptr;             // the BacklinksBar to show at the end of the page (owned by the area)
    QString pagePath;                         // the page's library path, for images and links
    QStringList allTags;                      // the library's tags sorted for suggestions
    std::function<void(const QString& target)> openLink;   // opens or creates a wiki link's target
    std::function<void(const QString& href)> openHref;     // follows a Markdown link's address
    std::function<void()> tidy;               // the pane's tidy of this document; empty when not editable
};

struct RichEditorSlot {
    // A rich-text document for the page; loading is started by the pane.
    std::function<EditingDoc*(DocContext context, QString pageId, bool locked, QObject* parent)> makeDocument;
    // Sets the document's lock (read-only while the application's lock is on).
    std::function<void(EditingDoc* document, bool locked)> setLocked;
    // Whether the loaded document has an editor state (none: the page is gone).
    std::function<bool(EditingDoc* document)> hasEditor;
    // The editor object the find target is made for; a new object means a new find target.
    std::function<const void*(EditingDoc* document)> editorObject;
    // The find target over the document's editor, or null.
    std::function<FindTarget*(EditingDoc* document, QObject* parent)> makeFind;
    // The editor area (toolbar when editable, the editor on its frame).
    std::function<QWidget*(const RichEditorArgs& args, QWidget* parent)> makeArea;
    // The undo across the view modes that an area made by makeArea offers from now on.
    std::function<void(QWidget* area, const std::optional<UndoAcross>& undoAcross)> setUndoAcross;
    // Runs the tidy: the page's Markdown through autoFormat, written back when it changed (answers
    // whether it did). A write failure passes on to the pane.
    std::function<bool(EditingDoc* document)> tidy;
    // Shows the jump's match (its text and occurrence).
    std::function<void(EditingDoc* document, const PageJump& jump)> jumpTo;
    // Where the document's caret (the end of its selection) stands in its Markdown, or none.
    std::function<std::optional<int>(EditingDoc* document)> caretOffset;
    // Puts the caret where the document shows that offset of its Markdown, and scrolls to it.
    std::function<void(EditingDoc* document, int offset)> placeCaret;

    // The names of the functions still empty, in declaration order.
    QStringList missing() const;
};

RichEditorSlot& richEditorSlot();

} // namespace velumo
