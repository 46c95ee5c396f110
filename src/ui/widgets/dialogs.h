#pragma once
// The standard dialogs of every screen: confirmDialog, promptName and pickFolder. The dialog windows carry
// the keys "confirmDialog", "messageDialog", "promptName" and "pickFolder".
//
// Each opens from PaletteZone::outer(context), so it takes the window's theme even when asked from a
// re-themed area (sidebar, title bar), goes through the window's DialogService (dialog_service.h) and
// completes when the dialog closes; the caller continues only then. None of them checks names or paths:
// their callers validate through the workspace controller, which reports through its error banner.
// After co_await, the caller checks that its own widget still exists (a QPointer) before it goes on.
//
// Texts taken from files (page titles, folder and library names) are shown as plain text, never as
// rich text. UI thread only.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace velumo {

class WorkspaceController;

// A modal dialog with `title` (15 px), `message` and the buttons "Cancel" and a filled `confirmLabel`.
// True only for the confirm button; Cancel, Escape and closing the dialog answer false.
// Key of the confirm button: "dialog:confirm"; of Cancel: "dialog:cancel".
QCoro::Task<bool> confirmDialog(QWidget* context, QString title, QString message, QString confirmLabel);

// A modal dialog with `title`, `message` and one "OK" button; completes when it is closed. Answered like a
// confirmation (any answer closes it).
QCoro::Task<> messageDialog(QWidget* context, QString title, QString message);

// A modal dialog titled `title` with one text field (320 px wide, key "promptName:field") holding
// `initial`, all of it selected and focused, and the buttons "Cancel" and `confirm` ("OK" when none).
// The confirm button and Enter answer the text with surrounding blanks removed; an empty result, Cancel,
// Escape and closing the dialog answer none.
QCoro::Task<std::optional<QString>> promptName(QWidget* context, QString initial, QString title,
                                               std::optional<QString> confirm = std::nullopt);

// A modal dialog titled `title` listing the open library's folder tree (folder_picker.h); answers the
// picked library-relative folder ("" for the root) or none. `exclude` and every folder below it are not
// listed. The tree is the controller's folder list when the dialog opens.
QCoro::Task<std::optional<QString>> pickFolder(QWidget* context, const WorkspaceController& controller, QString title,
                                               std::optional<QString> exclude = std::nullopt);

// Gives a dialog window the frame of a dialog: a title and a close button, neither minimise nor maximise
// (the window manager otherwise offers both for a Qt dialog). Every dialog of the application has it.
void giveDialogFrame(QWidget* dialog);

} // namespace velumo
