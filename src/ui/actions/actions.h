#pragma once
// Actions: the user commands that ask something first — a name, a confirmation, a folder, a menu entry —
// and then run one workspace controller operation. The menu bar, the welcome page and the workspace
// screens call them with the widget they act from (`context`) and the controller.
//
// Every action is a coroutine that completes when the user's answer has been carried out; callers that do
// not wait start it with kit::spawn. Dialogs and menus go through the window's DialogService
// (ui/widgets/dialog_service.h). After every dialog or menu, an action goes on only while `context` still
// exists. Failures of controller operations are not handled here: the controller keeps them as its error,
// which the error banner or the welcome page shows. Cancelling any dialog or menu ends the action without
// a change. UI thread only.

#include "domain/library_model.h"
#include "library/views.h"

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace velumo {

class L;
class LibrarySession;
class WorkspaceController;

// Starts an action without waiting for it, from a menu item, a click or a key. A failure it lets through
// (none of the actions here expects one) becomes the controller's last error, shown by the error banner
// or the welcome page; nothing reaches the event loop.
void startAction(WorkspaceController& controller, QCoro::Task<> action);

// ---- Libraries ----

// The folder dialog ("Open as Library"); opens the chosen folder with openLibrary.
QCoro::Task<> openLibraryDialog(QWidget* context, WorkspaceController& controller);
// Asks for the library's name ("My Library", button "Next"), then for the folder to create it in
// ("Create “name” Here"), then createLibrary.
QCoro::Task<> newLibraryDialog(QWidget* context, WorkspaceController& controller);

// ---- Pages and folders ----

// Asks for a folder name ("New Folder") and creates it in `parent` ("" for the root).
QCoro::Task<> newFolder(QWidget* context, WorkspaceController& controller, QString parent);
// With an open library, asks for a page name ("Untitled") and creates the page in the selected folder,
// or at the root while a search text is entered.
QCoro::Task<> newPage(QWidget* context, WorkspaceController& controller);
// The parent folder that New Folder uses: the root while a search text is entered, else the selected folder.
QString newFolderParent(const WorkspaceController& controller);

// The context menu of one page at the global position: Rename…, Move to…, Share & Export…, Reveal in
// file manager, Move to Trash.
QCoro::Task<> pageMenu(QWidget* context, WorkspaceController& controller, PageMeta page, QPoint position);
// The context menu of several picked pages: move them, or move them to the trash.
QCoro::Task<> pagesMenu(QWidget* context, WorkspaceController& controller, QStringList ids, QPoint position);
// The steps of the page menu.
QCoro::Task<> renamePage(QWidget* context, WorkspaceController& controller, PageMeta page);
QCoro::Task<> movePage(QWidget* context, WorkspaceController& controller, PageMeta page);
QCoro::Task<> deletePage(QWidget* context, WorkspaceController& controller, PageMeta page);

// The context menu of a folder ("" for the root): New Page…, New Folder…, Reveal; for other folders also
// Rename…, Move to…, the colour row and Move to Trash. The colour row's swatches carry the keys
// "folderColor:" + name ("folderColor:" alone for no colour); the menu answers "color:" + name.
QCoro::Task<> folderMenu(QWidget* context, WorkspaceController& controller, QString folder, QPoint position);

// ---- Saved views ----

// The context menu of a saved view: Edit…, Delete.
QCoro::Task<> viewMenu(QWidget* context, WorkspaceController& controller, SmartView view, QPoint position);
// Proposes a new saved view from the search text, the selected tag or the selected folder and lets the
// user edit it in the saved-view dialog; saves what the dialog answers.
QCoro::Task<> newViewDialog(QWidget* context, WorkspaceController& controller);
// The view newViewDialog proposes (a new id each call).
SmartView proposedView(const WorkspaceController& controller, const QString& untitledName);

// ---- Reports and images ----

// Shows "Updated N links in M pages" for 3 seconds when the controller holds a link report and the window
// has a place for transient messages (ui/widgets/snack_bar.h); otherwise nothing.
void reportLinkUpdate(QWidget* context, const WorkspaceController& controller);

// Lets the user pick an image for the page at `pagePath`. A file outside the library (or under a hidden
// folder of it) is first copied into "attachments" (by the language) beside the page, under a free name
// ("photo 2.png", …). Answers the wiki link ("[[name]]", or "[[relative path]]" when another library file
// has the same name ignoring case) and the image's absolute path; none when cancelled. Failures to create
// the folder or to copy the file reach the caller (kit::FileSystemException).
QCoro::Task<std::optional<std::pair<QString, QString>>> pickImageForPage(QWidget* context, WorkspaceController& controller,
                                                                         QString pagePath);
// Takes an image file that pasted data names into the library for the page at `pagePath`, as picking it
// would; `texts` names the attachments folder. Answers none, copying nothing, for a file that is not a
// picture by its extension and its content (pasted data may name any file), or when the copy fails.
std::optional<std::pair<QString, QString>> takePastedImageIntoLibrary(const L& texts, LibrarySession& session,
                                                                      const QString& pagePath, const QString& file);

// ---- Screens that come from elsewhere ----
// The saved-view dialog, the share menu, the import dialog and the appearance buttons belong to their own
// screens. Each is reached through one slot; startup::installScreens() (ui/app/startup_hooks.h) fills them all
// before the root view is built. A screen built alone, as tests build it, finds its slots empty: the action that
// needs an empty slot does nothing (and the welcome page shows its import entry disabled).

struct ScreenSlots {
    // The saved-view dialog for `view`, offering `folders` and `tags`; the edited view or none.
    std::function<QCoro::Task<std::optional<SmartView>>(QWidget* context, QStringList folders, SmartView view,
                                                        QStringList tags, bool isNew)>
        showViewDialog;
    // The share menu of a page at a global position.
    std::function<QCoro::Task<>(QWidget* context, WorkspaceController& controller, PageMeta page, QPoint position)>
        shareMenu;
    // One share action ("pdf", "print", …) on a page, as the File menu's Export as PDF… and Print… run it.
    std::function<QCoro::Task<>(QWidget* context, WorkspaceController& controller, PageMeta page, QString action)>
        runShareAction;
    // The import dialog; completes when it is closed.
    std::function<QCoro::Task<>(QWidget* context, WorkspaceController& controller)> showImportDialog;
    // The theme, body-font and language buttons (the welcome page's top strip shows them at its right).
    std::function<QWidget*(WorkspaceController& controller)> appearanceButtons;

    // The names of the slots still empty, in declaration order.
    QStringList missing() const;
};

// The slots of the process (the main engine is the only one that runs these actions); startup::installScreens()
// fills them.
ScreenSlots& screenSlots();

} // namespace velumo
