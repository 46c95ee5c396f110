#pragma once
// What the trash screens show of the trash entries, as plain functions of the controller and the entries:
// the cards' texts, the origin of an entry, the dialog texts, the read-only rule, and reading trashed files
// (the excerpt cache of the run, and the preview's bounded read). UI thread only (the cache). QtCore and
// the controller only.

#include "domain/page_format.h"
#include "library/library_trash.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace velumo {

class L;
class WorkspaceController;

// The trash screens are read-only (no Put Back, no Empty Trash) when no library is open or the open
// library's format is newer than this program writes.
bool trashReadOnly(const WorkspaceController& controller);

// Where an entry came from: its parent folder, or for an entry of the library root the library's name
// (empty when it has none).
QString trashOrigin(const TrashItem& item, const WorkspaceController& controller);

// The texts of a card before its excerpt is read (the excerpt of a page is read when the card is painted).
struct TrashCardText {
    QString key;                          // "trashItem:<path>" or "trashPage:<page path>"
    QString title;
    QString excerpt;                      // a folder's page count; empty for a page until excerptFile is read
    QString excerptFile;                  // absolute path of the page file whose excerpt is shown, or empty
    Timestamp time;
    std::optional<PageFormat> format;
    QString folder;                       // the folder line, empty for none
    bool folderIcon = false;
    QString restoreKey;                   // "trash:restore:<path>"; empty: no Put Back
    QString id;                           // the entry's id, or the page path inside a folder

    bool operator==(const TrashCardText&) const = default;
};

// The card of an entry of the trash list (a folder's page count from the controller's trashFolderPages).
TrashCardText trashItemCard(const TrashItem& item, const WorkspaceController& controller, const L& texts);
// The card of a page inside the trashed folder `item`, as the controller listed it (trashFolderPages).
TrashCardText trashPageCard(const TrashItem& item, const TrashedPage& page);

// "Empty Trash" dialog message for `count` entries.
QString emptyTrashMessage(qint64 count, const L& texts);
// "Put Back" dialog message for an entry.
QString putBackMessage(const TrashItem& item, const WorkspaceController& controller, const L& texts);

// The excerpt of a trashed file, by its absolute path: read once (the first 2048 bytes of a regular file),
// then kept for the run (a trashed file does not change). Unreadable: the empty text, kept as well.
QString trashExcerpt(const QString& file);

// The file the preview shows.
struct TrashPreviewFile {
    QString file;          // absolute path; empty when nothing is shown
    QString libraryPath;   // the path it had in the library (links resolve against it)
    std::optional<PageFormat> format;
};
// The selected page of the selected entry (the entry itself for a page, the selected page inside it for a
// folder); an empty file when nothing is selected or the path is not inside the entry.
TrashPreviewFile trashPreviewFile(const WorkspaceController& controller);

// The most the preview reads of a file.
inline constexpr qsizetype kPreviewBytes = 2 * 1024 * 1024;

// The text of a previewed file: at most kPreviewBytes bytes of a regular file, decoded with malformed
// sequences replaced, without a leading byte-order mark; empty when it cannot be read. `cut` tells that
// the file is longer.
struct PreviewText {
    QString text;
    bool cut = false;
};
PreviewText readPreviewText(const QString& file, qsizetype maxBytes = kPreviewBytes);

} // namespace velumo
