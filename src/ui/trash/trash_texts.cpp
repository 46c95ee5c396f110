/*
 * Turns trash entries and the controller's state into the texts, keys and file paths that the
 * trash cards, dialogs and preview show. The card functions only name the file of an excerpt, and
 * trashExcerpt reads it later. For the preview, trashPreviewFile picks the file and
 * readPreviewText reads it; exceptions caught in either become an empty result. The one state kept
 * between calls is the excerpt cache.
 */
#include "ui/trash/trash_texts.h"

#include "kit/error.h"
#include "kit/fs/file_read.h"
#include "kit/text/text.h"
#include "l10n/l.h"
#include "library/session/library_session.h"
#include "ui/cards/page_text.h"
#include "workspace/workspace_controller.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

namespace velumo {

bool trashReadOnly(const WorkspaceController& controller)
{
    LibrarySession* session = controller.session();
    return !session || session->library().store().info().formatVersion() > 1;
}

QString trashOrigin(const TrashItem& item, const WorkspaceController& controller)
{
    const QString parent = item.parent();
    if (!parent.isEmpty())
        return parent;
    LibrarySession* session = controller.session();
    return session ? session->library().store().info().name() : QString();
}

TrashCardText trashItemCard(const TrashItem& item, const WorkspaceController& controller, const L& texts)
{
    TrashCardText card;
    card.key = QStringLiteral("trashItem:") + item.path();
    card.id = item.id();
    card.title = item.name();
    card.time = item.deletedAt();
    card.folder = texts.trashFrom(trashOrigin(item, controller));
    if (item.folder()) {
        // A folder missing from the controller's map counts as 0 pages.
        card.excerpt = texts.pageCount(controller.trashFolderPages().value(item.id()).size());
        card.folderIcon = true;
    } else {
        card.excerptFile = item.content();
        card.format = formatForFileName(item.path().section(QLatin1Char('/'), -1));
    }
    if (!trashReadOnly(controller))
        card.restoreKey = QStringLiteral("trash:restore:") + item.path();
    return card;
}

// restoreKey stays empty: a page inside a trashed folder has no Put Back of its own.
TrashCardText trashPageCard(const TrashItem& item, const TrashedPage& page)
{
    TrashCardText card;
    card.key = QStringLiteral("trashPage:") + page.path;
    card.id = page.path;
    const QString name = page.path.section(QLatin1Char('/'), -1);
    card.title = pageTitle(name);
    card.format = formatForFileName(name);
    const qsizetype slash = page.path.lastIndexOf(QLatin1Char('/'));
    // Notes/2024/a.md gives Notes/2024; a page directly in the entry has no slash (−1) and keeps
    // an empty folder line.
    if (slash > 0)
        card.folder = page.path.left(slash);
    card.time = page.modified;
    try {
        card.excerptFile = item.fileOf(page.path);
    } catch (const kit::Exception&) {
        // A path that leaves the entry shows no excerpt.
    }
    return card;
}

QString emptyTrashMessage(qint64 count, const L& texts)
{
    return texts.emptyTrashMessage(texts.trashItemCount(count), texts.systemTrashName());
}

QString putBackMessage(const TrashItem& item, const WorkspaceController& controller, const L& texts)
{
    return texts.putBackMessage(item.name(), trashOrigin(item, controller));
}

QString trashExcerpt(const QString& file)
{
    // Absolute path -> excerpt, for the whole run.
    static QHash<QString, QString> cache;
    // Looked up by iterator, so that a stored empty excerpt is told from a missing one and an
    // unreadable file isn't tried again.
    const auto found = cache.constFind(file);
    if (found != cache.constEnd())
        return *found;
    const QString excerpt = readExcerpt(file);
    cache.insert(file, excerpt);
    return excerpt;
}

TrashPreviewFile trashPreviewFile(const WorkspaceController& controller)
{
    const std::optional<TrashItem> item = controller.trashItem();
    if (!item)
        return {};
    TrashPreviewFile shown;
    try {
        // A folder entry with no page chosen in it passes both branches by and leaves the file,
        // the path and the format empty.
        if (!item->folder()) {
            shown.file = item->fileOf();
            shown.libraryPath = item->path();
        } else if (const std::optional<QString>& page = controller.trashPagePath()) {
            shown.file = item->fileOf(*page);
            shown.libraryPath = item->path() + QLatin1Char('/') + *page;
        }
    } catch (const kit::Exception&) {
        return {};
    }
    if (!shown.file.isEmpty())
        shown.format = formatForFileName(shown.libraryPath.section(QLatin1Char('/'), -1));
    return shown;
}

PreviewText readPreviewText(const QString& file, qsizetype maxBytes)
{
    PreviewText preview;
    try {
        // One byte more than is shown tells whether the file goes on.
        QByteArray bytes = kit::readRegularFilePrefix(file, maxBytes + 1);
        // With maxBytes 4, a file of 4 bytes comes back whole and isn't cut; one of 9 gives 5
        // bytes, which is more than 4, and is shortened to 4.
        preview.cut = bytes.size() > maxBytes;
        if (preview.cut) {
            bytes.truncate(maxBytes);
            // The cut can fall inside a multi-byte UTF-8 character, which the end of a complete
            // text doesn't.
            preview.text = decodePrefix(std::move(bytes));
        } else {
            preview.text = kit::decodeUtf8Lenient(bytes);
        }
        // A byte-order mark is no text of the page, as in the editors: kept, it would hide a first heading.
        if (preview.text.startsWith(QChar(0xFEFF)))
            preview.text.remove(0, 1);
    } catch (const kit::Exception&) {
        // Drops a cut flag or text already set, so a failure gives the same empty result at
        // whichever step it happens.
        preview = {};
    }
    return preview;
}

} // namespace velumo
