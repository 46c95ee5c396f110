/*
 * Shares, exports, prints or copies one page, from the menu's choice to the snack bar that tells
 * the outcome. The menu hands the chosen action's name to the runner, which either shares the
 * page's own file or first turns the page into HTML and plain text. That conversion reads the page
 * from disk, not from the editor, so unsaved text is flushed before the read. Page and image reads
 * stay below the library's root and under a size limit. The menu, the dialog and the platform
 * calls are awaited, so the widget may be gone when they return and is watched weakly.
 */
#include "ui/editor_pane/share_menu.h"

#include "domain/ids.h"
#include "kit/fs/file_read.h"
#include "kit/fs/fs_error.h"
#include "kit/text/text.h"
#include "l10n/l.h"
#include "library/index/page_terms.h"
#include "library/library.h"
#include "library/session/library_session.h"
#include "markdown/links.h"
#include "markdown/wiki_syntax.h"
#include "platform/app_settings.h"
#include "platform/platform_services.h"
#include "platform/share_export.h"
#include "ui/editor/editing_doc.h"
#include "ui/widgets/engine_services.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/popup_menu.h"
#include "ui/widgets/snack_bar.h"
#include "workspace/workspace_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <cstring>

namespace velumo {

QStringList shareActions()
{
    // Each id used in the menu has to be listed here too: runShareAction ends silently for a name
    // it does not find in this list.
    return {QStringLiteral("sharePdf"), QStringLiteral("shareFile"), QStringLiteral("pdf"),
            QStringLiteral("print"),    QStringLiteral("text"),      QStringLiteral("rich")};
}

QString safeFileName(const QString& title)
{
    // The limit counts UTF-8 bytes, not characters, and leaves out the suffix: with ".pdf" added a
    // name comes to 254 bytes at most.
    static constexpr qsizetype kMaxBytes = 250;
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        // Control characters and the characters Windows forbids in names become underscores, so
        // "a/b: c" gives "a_b_ c" and the title cannot name a subfolder.
        const bool bad = c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c);
        name.append(bad ? QLatin1Char('_') : c);
    }
    name = kit::trimBlank(name);
    if (name.isEmpty())
        return QStringLiteral("page");
    name = kit::cutToUtf8Bytes(name, kMaxBytes);
    return name.isEmpty() ? QStringLiteral("page") : name;
}

namespace {

QString rootOf(const WorkspaceController& controller)
{
    return controller.session()->library().store().root();
}

QString pageFile(const WorkspaceController& controller, const PageMeta& page)
{
    return rootOf(controller) + QLatin1Char('/') + page.path();
}

// The library file `relative`, reached below the root without following a link on the way (a linked folder
// could lead outside the library); refused with `tooLarge` before it is read whole when it is larger than
// `maxBytes`.
QByteArray readLibraryFile(const QString& root, const QString& relative, qint64 maxBytes, const QString& tooLarge)
{
    QByteArray bytes;
    kit::readRegularFileBelowInChunks(root, relative, 1 << 20, [&](const char* data, qsizetype size) {
        // Tested before the chunk is appended, so the buffer never grows past the limit; a file of
        // exactly maxBytes still passes. The exception ends the reading.
        if (bytes.size() + size > maxBytes)
            throw kit::FileSystemException(tooLarge, root + QLatin1Char('/') + relative);
        bytes.append(data, size);
    });
    return bytes;
}

// An image's bytes; none for a path that leaves the library or goes through a link, or a missing or too large file.
std::optional<QByteArray> imageFile(const QString& root, const QString& relative)
{
    if (!isValidRelativePath(relative))
        return std::nullopt;
    // A file failure is turned into "no image" here, so that one missing or oversized picture does
    // not end the export of the whole page.
    try {
        return readLibraryFile(root, relative, kMaxExportImageBytes, QStringLiteral("image too large"));
    } catch (const kit::FileSystemException&) {
        return std::nullopt;
    }
}

QString failureText(const std::exception& failure)
{
    if (const auto* fs = dynamic_cast<const kit::FileSystemException*>(&failure)) {
        // A system error code gives the system's own text for it; code 0 means there is none, and
        // the exception's message is shown instead.
        if (fs->osError() != 0)
            return QString::fromLocal8Bit(std::strerror(fs->osError()));
        return fs->message();
    }
    if (const auto* share = dynamic_cast<const ShareExportException*>(&failure))
        return share->message();
    return QString::fromUtf8(failure.what());
}

} // namespace

ExportedPage exportOf(WorkspaceController& controller, const PageMeta& page)
{
    // The page is read from its file below, so what was typed since the last save has to be
    // written first.
    if (controller.flushEditor())
        controller.flushEditor()();
    LibrarySession* session = controller.session();
    // Has to precede rootOf, which uses the session without a check. The exception reaches the
    // user through runShareAction's handler.
    if (!session)
        throw kit::FileSystemException(QStringLiteral("no library is open"), page.path());
    const L& l = L::forLanguage(controller.settings().language(), AppSettings::systemLocale());
    const QString root = rootOf(controller);
    const QString tooLarge = l.pageTooLargeToShare(int(kMaxSharedPageBytes / (1024 * 1024)));
    DecodedPage decoded = decodePageBytes(readLibraryFile(root, page.path(), kMaxSharedPageBytes, tooLarge));
    QString text = decoded.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const LinkResolver resolver(session->library().files().keys());
    const QString pagePath = page.path();
    // An embed is looked up by its target among all the library's files, any other source relative
    // to the page's folder. The resolver is captured by reference, so the reader must not outlive
    // this call.
    const ImageReader reader = [&resolver, root, pagePath](const QString& source) -> std::optional<QByteArray> {
        std::optional<QString> target;
        const QUrl url(source);
        if (url.scheme() == QLatin1String("velumo-embed"))
            target = resolver.resolve(embedTarget(source));
        else
            target = LinkResolver::resolveRelative(pagePath, source);
        if (!target)
            return std::nullopt;
        return imageFile(root, *target);
    };
    return exportPage(reader, page.format().isMarkdown(), text, pageTitle(page.path()));
}

QCoro::Task<> shareMenu(QWidget* context, WorkspaceController& controller, PageMeta page, QPoint position,
                        std::optional<QRectF> anchor)
{
    // The menu may stay open for long: the widget and the controller are watched weakly and tested
    // again after the wait, before either is used.
    QPointer<QWidget> guard(context);
    QPointer<WorkspaceController> workspace(&controller);
    const L& l = L::of(*context);
    const QList<MenuEntry> entries = {
        menuItem(QStringLiteral("sharePdf"), l.shareAsPdf()),
        menuItem(QStringLiteral("shareFile"), l.shareOriginalFile()),
        menuDivider(),
        menuItem(QStringLiteral("pdf"), l.exportAsPdf()),
        menuItem(QStringLiteral("print"), l.print()),
        menuDivider(),
        menuItem(QStringLiteral("text"), l.copyAsPlainText()),
        menuItem(QStringLiteral("rich"), l.copyAsRichText()),
    };
    auto asking = showContextMenu(context, position, entries);
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || !guard || !workspace)
        co_return;
    // The position is in screen coordinates, while the anchor is relative to the window. Without
    // an anchor given, a 1 by 1 rectangle at the clicked point stands in for it.
    const QPoint local = guard->window()->mapFromGlobal(position);
    const QRectF at = anchor.value_or(QRectF(local, QSizeF(1, 1)));
    auto running = runShareAction(guard, *workspace, page, *chosen, at);
    co_await std::move(running);
}

QCoro::Task<> runShareAction(QWidget* context, WorkspaceController& controller, PageMeta page, QString action,
                             QRectF anchor)
{
    QPointer<QWidget> guard(context);
    const L& l = L::of(*context);
    if (!shareActions().contains(action) || !controller.session())
        co_return;
    ShareExport& share = platformOf(context).shareExport();
    // Called after waits, when the widget may have been closed: the message is then dropped,
    // though the action itself has run.
    const auto tell = [&guard](const QString& text) {
        if (guard)
            showSnackBar(guard, text);
    };
    try {
        if (action == QLatin1String("shareFile")) {
            // The file goes out as it is on disk, so this branch flushes for itself; the others do
            // so through exportOf.
            if (controller.flushEditor())
                controller.flushEditor()();
            auto sharing = share.shareFiles({pageFile(controller, page)}, anchor);
            co_await std::move(sharing);
        } else if (action == QLatin1String("print")) {
            const ExportedPage exported = exportOf(controller, page);
            auto printing = share.printHtml(exported.html, exported.title);
            co_await std::move(printing);
        } else if (action == QLatin1String("text")) {
            const ExportedPage exported = exportOf(controller, page);
            auto copying = share.copyPlain(exported.plainText);
            co_await std::move(copying);
            tell(l.copiedToClipboard());
        } else if (action == QLatin1String("rich")) {
            const ExportedPage exported = exportOf(controller, page);
            auto copying = share.copyRich(exported.bodyHtml, exported.plainText);
            co_await std::move(copying);
            tell(l.copiedToClipboard());
        } else if (action == QLatin1String("pdf")) {
            // Exported before the dialog opens, so the PDF holds the page as it was then, and a
            // page that cannot be read fails without asking for a name. Cancelling ends without a
            // message.
            const ExportedPage exported = exportOf(controller, page);
            // The suggested name carries the suffix, so the dialog's overwrite question is about the file
            // that is really written.
            auto choosing = chooseSaveFile(context, exported.title + QStringLiteral(".pdf"),
                                           {FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}}});
            std::optional<QString> path = co_await std::move(choosing);
            if (!path)
                co_return;
            // Compared without regard to case: "notes.PDF" is kept, while "notes.txt" becomes
            // "notes.txt.pdf".
            if (QFileInfo(*path).suffix().toLower() != QLatin1String("pdf"))
                *path += QStringLiteral(".pdf");
            auto exporting = share.exportPdf(exported.html, *path);
            co_await std::move(exporting);
            tell(l.exported(QFileInfo(*path).fileName()));
        } else if (action == QLatin1String("sharePdf")) {
            const ExportedPage exported = exportOf(controller, page);
            const QString folder = prepareShareFolder();
            // No dialog checks this name, so the title has to be made fit for a file name first.
            const QString path = folder + QLatin1Char('/') + safeFileName(exported.title) + QStringLiteral(".pdf");
            auto exporting = share.exportPdf(exported.html, path);
            // The PDF has to be finished before its path is handed to shareFiles.
            co_await std::move(exporting);
            auto sharing = share.shareFiles({path}, anchor);
            co_await std::move(sharing);
        }
    } catch (const ShareExportException& failure) {
        tell(l.exportFailed(failureText(failure)));
    } catch (const kit::FileSystemException& failure) {
        // Also takes what exportOf throws, such as a page over the size limit. Exceptions of other
        // types pass on to whoever awaits this task.
        tell(l.exportFailed(failureText(failure)));
    }
}

} // namespace velumo
